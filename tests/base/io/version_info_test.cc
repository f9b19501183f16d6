/*
 * Checks how version numbers become text and how a Windows version maps to a code.
 */
#include "base/io/version_info.h"

#include <gtest/gtest.h>

namespace base {
namespace {

TEST(VersionInfoTest, AFileVersionHasFourParts) {
  // Each word holds two parts, the upper half first: 0x0003FFFF gives 3 and 65535.
  FileVersionInfo info{.version = {0x00010002, 0x0003FFFF}};
  EXPECT_FALSE(info.Read()) << "a test program has no version resource";
  EXPECT_EQ(info.FileVersionText(), "1.2.3.65535");
}

TEST(VersionInfoTest, AnUnknownReleaseHasTheCodeOfItsFamily) {
  // Where no release matches, the first member decides between 0 and 1.
  const struct {
    native::WindowsVersion version;
    int code;
  } kCases[] = {
      {{false, 3, 10}, 0}, {{false, 4, 0}, 2}, {{false, 4, 10}, 3}, {{false, 4, 90}, 4},
      {{true, 4, 3}, 5},   {{true, 5, 0}, 6},  {{true, 5, 1}, 7},   {{true, 6, 0}, 8},
      {{true, 6, 1}, 1},   {{true, 4, {}}, 1},
  };
  for (const auto& [version, code] : kCases) {
    EXPECT_EQ(static_cast<int>(OsVersionCodeOf(version)), code);
  }
  EXPECT_EQ(GetOsVersionCode(), OsVersionCodeOf(native::ReadWindowsVersion()));
}

}  // namespace
}  // namespace base
