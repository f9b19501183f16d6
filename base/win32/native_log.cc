#include "base/io/native_log.h"

#include <cstdio>
#include <iterator>

#include "base/win32/system.h"

namespace base::native {
namespace {

constexpr size_t kErrorTextSize = 256;

}  // namespace

void WriteDebugOutput(const std::string& record) {
  static const bool debugger_present = IsDebuggerPresent();
  if (debugger_present) return OutputDebugStringW(win32::Wide(record).c_str());

  const HANDLE standard_error = GetStdHandle(STD_ERROR_HANDLE);
  if (standard_error && standard_error != INVALID_HANDLE_VALUE) {
    DWORD written = 0;
    WriteFile(standard_error, record.data(), record.size(), &written, nullptr);
  } else {
    std::fwrite(record.data(), 1, record.size(), stderr);
    std::fflush(stderr);
  }
}

uint32_t CurrentThreadId() { return GetCurrentThreadId(); }

std::string SystemErrorText(int code, const char* module) {
  const HMODULE table = GetModuleHandleA(module);
  const DWORD flags = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS |
                      (table ? FORMAT_MESSAGE_FROM_HMODULE : 0);
  wchar_t text[kErrorTextSize];
  const DWORD length = FormatMessageW(flags, table, code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                                      text, std::size(text), nullptr);
  return win32::Narrow({text, length});
}

}  // namespace base::native
