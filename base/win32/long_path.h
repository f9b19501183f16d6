// Paths in the form that starts with \\?\, which the system takes as they stand: at any length, and
// without reading a device into a name or dropping the dot at its end.

#pragma once

#include <string>
#include <string_view>

namespace base::win32 {

// Empty, which names nothing, for a path that holds a NUL or is not UTF-8.
std::wstring ToLongPath(const std::string& path);
std::string FromLongPath(std::wstring_view path);

}  // namespace base::win32
