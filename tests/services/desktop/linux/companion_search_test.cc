#include <gtest/gtest.h>

#include <filesystem>

#include "base/io/shared_library.h"
#include "base/net/host.h"
#include "tests/support/temp_folder.h"

namespace services {
namespace {

namespace fs = std::filesystem;

TEST(CompanionSearchTest, LooksBesideTheProgramAndNeverInTheCurrentFolder) {
  const test::TempFolder folder;
  fs::copy_file(fs::path(base::host::ExecutablePath()).replace_filename("libWQRCServer.so"),
                folder.Text("libPlanted.so"));
  const fs::path previous = fs::current_path();
  fs::current_path(folder.Text());
  EXPECT_NE(base::FindLibrarySymbol("WQRCServer", "GetVNCServerManage"), nullptr);
  EXPECT_EQ(base::FindLibrarySymbol("Planted", "GetVNCServerManage"), nullptr);
  fs::current_path(previous);
}

}  // namespace
}  // namespace services
