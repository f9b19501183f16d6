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

HMODULE ModuleHolding(const void* address) {
  HMODULE module = nullptr;
  constexpr DWORD kFlags =
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT;
  return GetModuleHandleExW(kFlags, static_cast<const wchar_t*>(address), &module) ? module
                                                                                   : nullptr;
}

HMODULE OwnModule() { return ModuleHolding(reinterpret_cast<const void*>(&OwnModule)); }

std::wstring ModulePath(HMODULE module) {
  return ReadText(
      [&](wchar_t* path, DWORD room) { return GetModuleFileNameW(module, path, room); });
}

}  // namespace base::win32
