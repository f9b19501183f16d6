#include "base/io/log.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

#include "base/io/memory_stream.h"
#include "base/net/socket_error.h"
#include "base/text/ascii.h"
#include "tests/support/fake_clock.h"

namespace base {
namespace {

using testing::AllOf;
using testing::EndsWith;
using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;

class LogTest : public testing::Test {
 protected:
  LogTest() {
    LogMessage::LogToDebug(LogSeverity::kNone);
    LogMessage::LogToStream(&stream_, LogSeverity::kInfo);
    LogMessage::ResetTimestamps();
  }

  ~LogTest() override {
    LogMessage::LogToStream(nullptr, LogSeverity::kNone);
    LogMessage::LogToDebug(LogSeverity::kWarning);
    LogMessage::LogContext(LogSeverity::kWarning);
    LogMessage::LogThreads(false);
    LogMessage::LogTimestamps(true);
  }

  std::string Take() { return std::exchange(text_, {}); }

  test::FakeClock clock_{0xFFFFFF00};
  std::string text_;
  StringStream stream_{text_};
};

TEST_F(LogTest, FramesARecord) {
  clock_.Advance(75'042);
  LogMessage("a/b\\x.cc", 749, LogSeverity::kError).stream() << "lost " << 12345;
  EXPECT_EQ(Take(), "[075:042] Error(x.cc:749): lost 12345\n");

  clock_.Advance(1'234'005 - 75'042);
  LOG(kInfo) << "plain";
  EXPECT_EQ(Take(), "[1234:005] plain\n");

  LogMessage::LogTimestamps(false);
  LogMessage::LogThreads(true);
  LogMessage::LogContext(LogSeverity::kInfo);
  LogMessage("x.cc", 16, LogSeverity::kInfo).stream() << 17;
  EXPECT_THAT(Take(),
              AllOf(StartsWith("["), Not(StartsWith("[]")), EndsWith("] Info(x.cc:16): 17\n")));
}

TEST_F(LogTest, AppendsTheErrorAndItsText) {
  errno = ENOENT;
  LOG_ERRNO(kInfo) << "open";
  EXPECT_EQ(Take(), "[000:000] open : [0x00000002] No such file or directory\n");
  LOG_SYSTEM_ERROR(kInfo, SocketError::kReset) << "read";
  EXPECT_THAT(Take(), AllOf(HasSubstr("read : [0x00002746] "), HasSubstr("onnection")));
  LOG_SYSTEM_ERROR(kInfo, 0xE1234567) << "unknown";
  EXPECT_EQ(Take(), "[000:000] unknown : [0xe1234567]\n");
  LOG_SYSTEM_ERROR(kInfo, 0) << "none";
  EXPECT_THAT(Take(), HasSubstr("none : [0x00000000]"));
}

TEST_F(LogTest, BuildsNothingBelowBothThresholds) {
  int evaluated = 0;
  LOG(kVerbose) << ++evaluated;
  LogMessage::LogToStream(nullptr, LogSeverity::kSensitive);
  LOG(kError) << ++evaluated;
  EXPECT_EQ(evaluated, 0);
  EXPECT_EQ(Take(), "");
}

TEST_F(LogTest, RecordsOfSeveralThreadsStayWhole) {
  constexpr int kRecordsEach = 200;
  std::thread threads[4];
  for (std::thread& thread : threads) {
    thread = std::thread([] {
      for (int i = 0; i < kRecordsEach; ++i)
        LOG(kInfo) << "one "
                   << "two";
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(SplitString(Take(), "\n"),
            std::vector<std::string>(4 * kRecordsEach, "[000:000] one two"));
}

// Whatever a terminal or a viewer might take for a line break or a command, or for an order in
// which to show the text other than that of its bytes, and every byte that is no part of a
// well-formed character, is written as \xNN; other characters keep their bytes.
TEST_F(LogTest, ControlCharactersCannotStartARecordOfTheirOwn) {
  const std::pair<std::string, std::string> cases[] = {
      {"a\n[000:000] Error(forged.cc:1): b", "a\\x0a[000:000] Error(forged.cc:1): b"},
      {"\r\x1b[2K\t\x7f", "\\x0d\\x1b[2K\\x09\\x7f"},
      {"\xc2\x85 \xc2\x9b"
       "2K \xc2\x80",
       "\\xc2\\x85 \\xc2\\x9b2K \\xc2\\x80"},
      {"\xe2\x80\xa8\xe2\x80\xa9", "\\xe2\\x80\\xa8\\xe2\\x80\\xa9"},
      // The embeddings, overrides and isolates, their ends, and the marks.
      {"a \xe2\x80\xae[000:000] Error(forged.cc:1)\xe2\x80\xac b",
       "a \\xe2\\x80\\xae[000:000] Error(forged.cc:1)\\xe2\\x80\\xac b"},
      {"\xe2\x80\xaa\xe2\x80\xab\xe2\x80\xad", "\\xe2\\x80\\xaa\\xe2\\x80\\xab\\xe2\\x80\\xad"},
      {"\xe2\x81\xa6\xe2\x81\xa7\xe2\x81\xa8\xe2\x81\xa9",
       "\\xe2\\x81\\xa6\\xe2\\x81\\xa7\\xe2\\x81\\xa8\\xe2\\x81\\xa9"},
      {"\xe2\x80\x8e\xe2\x80\x8f\xd8\x9c", "\\xe2\\x80\\x8e\\xe2\\x80\\x8f\\xd8\\x9c"},
      // Their neighbours, the joiner that emoji need and a letter that is written leftwards.
      {"\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa\xe2\x80\x8d\xd8\xa7",
       "\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa\xe2\x80\x8d\xd8\xa7"},
      {"\xc3\xa9 \xc2\xa0 \xe2\x80\xa7 \xf0\x9f\x98\x80",
       "\xc3\xa9 \xc2\xa0 \xe2\x80\xa7 \xf0\x9f\x98\x80"},
      // A lax decoder reads each of these as a line break, or swallows what follows.
      {"\xc0\x8a \xe0\x80\x8a \xf0\x80\x80\x8a", "\\xc0\\x8a \\xe0\\x80\\x8a \\xf0\\x80\\x80\\x8a"},
      {"\xc2"
       "a \x85 \xed\xa0\x80 \xf4\x90\x80\x80 \xff",
       "\\xc2a \\x85 \\xed\\xa0\\x80 \\xf4\\x90\\x80\\x80 \\xff"},
      {"end \xe2\x80", "end \\xe2\\x80"},
  };
  for (const auto& [text, written] : cases) {
    LOG(kInfo) << text;
    EXPECT_EQ(Take(), "[000:000] " + written + "\n");
  }
}

TEST_F(LogTest, ALimitedSiteWritesAFewRecordsASecondAndCountsTheRest) {
  int built = 0;
  const auto site = [&] { LOG_LIMITED(kInfo) << "flood " << built++; };
  for (int i = 0; i < 12; ++i) site();
  clock_.Advance(999);
  site();
  clock_.Advance(1);
  site();
  site();
  EXPECT_EQ(built, 7);
  EXPECT_EQ(
      Take(),
      "[000:000] flood 0\n[000:000] flood 1\n[000:000] flood 2\n[000:000] flood 3\n"
      "[000:000] flood 4\n[001:000] 8 more like this\n[001:000] flood 5\n[001:000] flood 6\n");

  // A new destination starts afresh, and what the old one held back is not its business.
  for (int i = 0; i < 10; ++i) site();
  LogMessage::LogToStream(&stream_, LogSeverity::kInfo);
  Take();
  site();
  EXPECT_EQ(Take(), "[001:000] flood 10\n");
}

TEST_F(LogTest, AStreamTakesNoMoreThanItsCapacityAndSaysSoOnce) {
  constexpr uint64_t kCapacity = 200;
  LogMessage::LogToStream(&stream_, LogSeverity::kInfo, kCapacity);
  for (int i = 0; i < 20; ++i) LOG(kInfo) << "record " << i;
  std::string expected;
  // Room is kept for the notice, and no record is cut.
  for (int i = 0; i < 7; ++i) expected += "[000:000] record " + std::to_string(i) + "\n";
  expected += "[000:000] The log is full: no further record is written to it.\n";
  EXPECT_EQ(Take(), expected);
  EXPECT_LE(expected.size(), kCapacity);
  LOG(kError) << "later";
  EXPECT_EQ(Take(), "");

  // Whatever room the last record leaves, the notice still fits, with its time stamp.
  for (uint64_t capacity = 100; capacity < 200; ++capacity) {
    LogMessage::LogToStream(&stream_, LogSeverity::kInfo, capacity);
    for (int i = 0; i < 20; ++i) LOG(kInfo) << "record " << i;
    const std::string text = Take();
    EXPECT_THAT(text,
                EndsWith("\n[000:000] The log is full: no further record is written to it.\n"))
        << capacity;
    EXPECT_LE(text.size(), capacity);
  }
}

TEST(LogNamesTest, NameSeveritiesAndErrors) {
  EXPECT_EQ(LogMessage::Describe(LogSeverity::kSensitive), "Sensitive");
  EXPECT_EQ(LogMessage::Describe(static_cast<LogSeverity>(-1)), "<unknown>");
  constexpr ErrorLabel kLabels[] = {{5, "five"}, {0, nullptr}};
  EXPECT_EQ(ErrorName(0, kLabels), "No error");
  EXPECT_EQ(ErrorName(5, kLabels), "five");
  EXPECT_EQ(ErrorName(-2, kLabels), "0xfffffffe");
}

}  // namespace
}  // namespace base
