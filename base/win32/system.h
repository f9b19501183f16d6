// The Windows headers, and what every file of this folder needs to talk to them.

#pragma once

#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif

#include <windows.h>

#include <memory>
#include <string>
#include <string_view>

namespace base::win32 {

std::wstring Wide(std::string_view text);
std::string Narrow(std::wstring_view text);

struct HandleCloser {
  void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using Handle = std::unique_ptr<void, HandleCloser>;

// The loaded module that holds the code or data at `address`, without a reference; null for none.
HMODULE ModuleHolding(const void* address);
// The module that holds this code: the library, or a program that it is linked into.
HMODULE OwnModule();
// Of the program for null. Empty on failure.
std::wstring ModulePath(HMODULE module);

// Null when the module does not export it.
template <typename Function>
Function* FindFunction(HMODULE module, const char* name) {
  return reinterpret_cast<Function*>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

// Runs one of the many calls (buffer, room) that give the length written, at least the room when it
// was too small, and 0 on failure.
template <typename Call>
std::wstring ReadText(Call call) {
  std::wstring text(MAX_PATH + 1, L'\0');
  DWORD length = 0;
  while ((length = call(text.data(), text.size())) >= text.size()) text.resize(2 * length);
  text.resize(length);
  return text;
}

}  // namespace base::win32
