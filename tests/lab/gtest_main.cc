// The main function of every lab test program.

#include <gmock/gmock.h>

#include <algorithm>
#include <iostream>
#include <string_view>

#include "tests/lab/lab.h"
#include "tests/lab/process.h"

namespace {

class LogKeeper : public testing::EmptyTestEventListener {
  void OnTestEnd(const testing::TestInfo& test) override {
    EXPECT_FALSE(lab::LogsHoldSanitizerReport());
    if (test.result()->Failed()) std::cout << lab::CollectLogs();
    lab::DiscardLogs();
  }
};

}  // namespace

int main(int argc, char** argv) {
  const bool only_listing = std::count(argv, argv + argc, std::string_view("--gtest_list_tests"));
  if (!only_listing) lab::Enter(argv);
  testing::InitGoogleMock(&argc, argv);
  testing::UnitTest::GetInstance()->listeners().Append(new LogKeeper);
  return RUN_ALL_TESTS();
}
