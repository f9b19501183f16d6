#include "base/win32/system.h"

#include "base/text/utf.h"

namespace base::win32 {

std::wstring Wide(std::string_view text) {
  const std::u16string units = ToUtf16(text);
  return {units.begin(), units.end()};
}

std::string Narrow(std::wstring_view text) {
  return ToUtf8(std::u16string(text.begin(), text.end()));
}

HMODULE OwnModule() {
  HMODULE module = nullptr;
  GetModuleHandleExW(
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
      reinterpret_cast<const wchar_t*>(&OwnModule), &module);
  return module;
}

std::wstring ModulePath(HMODULE module) {
  return ReadText(
      [&](wchar_t* path, DWORD room) { return GetModuleFileNameW(module, path, room); });
}

}  // namespace base::win32
