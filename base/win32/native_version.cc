#include "base/io/native_version.h"

#include <vector>

#include "base/win32/system.h"

namespace base::native {
namespace {

constexpr DWORD kNotNtBit = 0x80000000;

}  // namespace

std::optional<FileVersion> ReadFileVersion(void* module) {
  const std::wstring path = win32::ModulePath(static_cast<HMODULE>(module));
  std::vector<char> resource(GetFileVersionInfoSizeW(path.c_str(), nullptr));
  if (resource.empty() || !GetFileVersionInfoW(path.c_str(), 0, resource.size(), resource.data())) {
    return std::nullopt;
  }
  void* root = nullptr;
  UINT size = 0;
  if (!VerQueryValueW(resource.data(), L"\\", &root, &size) || size < sizeof(VS_FIXEDFILEINFO)) {
    return std::nullopt;
  }
  const auto* const fixed = static_cast<const VS_FIXEDFILEINFO*>(root);
  return FileVersion{fixed->dwFileVersionMS, fixed->dwFileVersionLS};
}

WindowsVersion ReadWindowsVersion() {
  const DWORD packed = GetVersion();
  const bool nt = !(packed & kNotNtBit);
  OSVERSIONINFOEXW details = {};
  for (const DWORD size : {sizeof(OSVERSIONINFOEXW), sizeof(OSVERSIONINFOW)}) {
    details.dwOSVersionInfoSize = size;
    if (GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&details))) {
      return {nt, details.dwMajorVersion, details.dwMinorVersion};
    }
  }
  return {nt, LOBYTE(packed), std::nullopt};
}

}  // namespace base::native
