#include "base/win32/long_path.h"

#include <algorithm>

#include "base/text/utf.h"
#include "base/win32/system.h"

namespace base::win32 {
namespace {

constexpr std::wstring_view kLongPrefix = LR"(\\?\)";
constexpr std::wstring_view kLongSharePrefix = LR"(\\?\UNC\)";
constexpr std::wstring_view kDevicePrefix = LR"(\\.\)";
constexpr std::wstring_view kSharePrefix = LR"(\\)";

// Whether it is absolute, and has no step that needs working out.
bool IsPlain(const std::wstring& path) {
  if (!path.starts_with(kSharePrefix) && path.find(L":\\") != 1) return false;
  const std::wstring steps = path.ends_with(L'\\') ? path : path + L'\\';
  const auto holds = [&](const wchar_t* step) { return steps.find(step, 1) != std::wstring::npos; };
  return !holds(LR"(\\)") && !holds(LR"(\.\)") && !holds(LR"(\..\)");
}

std::wstring FullPath(const std::wstring& path) {
  return ReadText([&](wchar_t* full, DWORD room) {
    return GetFullPathNameW(path.c_str(), room, full, nullptr);
  });
}

}  // namespace

std::wstring ToLongPath(const std::string& path) {
  if (path.empty() || path.find('\0') != std::string::npos || !IsValidUtf8(path)) return {};
  std::wstring full = Wide(path);
  std::replace(full.begin(), full.end(), L'/', L'\\');
  if (full.starts_with(kLongPrefix)) return full;
  if (!IsPlain(full)) full = FullPath(full);
  if (full.empty() || full.starts_with(kDevicePrefix)) return full;
  if (full.starts_with(kSharePrefix)) return full.replace(0, kSharePrefix.size(), kLongSharePrefix);
  return full.insert(0, kLongPrefix);
}

std::string FromLongPath(std::wstring_view path) {
  if (path.starts_with(kLongSharePrefix)) {
    return Narrow(kSharePrefix) + Narrow(path.substr(kLongSharePrefix.size()));
  }
  return Narrow(path.starts_with(kLongPrefix) ? path.substr(kLongPrefix.size()) : path);
}

}  // namespace base::win32
