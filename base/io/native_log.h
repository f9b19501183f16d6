// What the log needs of the operating system. Each platform folder implements it.

#pragma once

#include <cstdint>
#include <string>

namespace base::native {

// To the debugger if one listens, else to standard error, in one piece.
void WriteDebugOutput(const std::string& record);

uint32_t CurrentThreadId();

// Empty when the system has no text for the code. `module` may be null.
std::string SystemErrorText(int code, const char* module);

}  // namespace base::native
