#include "base/io/version_info.h"

#include "base/text/ascii.h"

namespace base {
namespace {

std::string PartsOf(uint32_t word) {
  return StringPrintf("%d.%d", static_cast<uint16_t>(word >> 16), static_cast<uint16_t>(word));
}

struct Release {
  bool nt;
  uint32_t major;
  std::optional<uint32_t> minor;  // Absent: any.
  OsVersionCode code;
};

constexpr Release kReleases[] = {
    {false, 4, 10, OsVersionCode::kWindows98},
    {false, 4, 90, OsVersionCode::kWindowsMe},
    {true, 4, std::nullopt, OsVersionCode::kWindowsNt4},
    {true, 5, 0, OsVersionCode::kWindows2000},
    {true, 5, 1, OsVersionCode::kWindowsXp},
    {true, 6, 0, OsVersionCode::kWindowsVista},
};

OsVersionCode FamilyOf(const native::WindowsVersion& version) {
  constexpr uint32_t kMajorOfWindows95 = 4;
  if (version.nt) return OsVersionCode::kWindowsNt;
  return version.major >= kMajorOfWindows95 ? OsVersionCode::kWindows95 : OsVersionCode::kUnknown;
}

}  // namespace

bool FileVersionInfo::ReadModule(void* module) {
  const std::optional<native::FileVersion> found = native::ReadFileVersion(module);
  if (found) version = *found;
  return found.has_value();
}

std::string FileVersionInfo::FileVersionText() const {
  return PartsOf(version.most_significant) + "." + PartsOf(version.least_significant);
}

OsVersionCode OsVersionCodeOf(const native::WindowsVersion& version) {
  if (!version.minor) return FamilyOf(version);
  for (const auto& [nt, major, minor, code] : kReleases) {
    if (nt == version.nt && major == version.major && (!minor || minor == version.minor)) {
      return code;
    }
  }
  return FamilyOf(version);
}

OsVersionCode GetOsVersionCode() {
  static const OsVersionCode code = OsVersionCodeOf(native::ReadWindowsVersion());
  return code;
}

}  // namespace base
