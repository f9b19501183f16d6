// Paths as the operating system reads them. Unlike in a Pathname, a backslash divides them only on
// Windows: elsewhere it is part of a name, and taking it for more would lead to another file.

#pragma once

#include <string>

#include "base/io/native_file.h"

namespace base::native {

inline bool IsDelimiter(char c) { return c == '/' || c == kFolderDelimiter; }

inline std::string WithDelimiter(std::string path) {
  if (!path.empty() && !IsDelimiter(path.back())) path += kFolderDelimiter;
  return path;
}

// A trailing delimiter makes the system follow a link. A root keeps its own.
inline std::string WithoutDelimiter(std::string path) {
  const auto is_root = [&] {
    return path.size() == 1 || (kFolderDelimiter == '\\' && path[path.size() - 2] == ':');
  };
  while (!path.empty() && IsDelimiter(path.back()) && !is_root()) path.pop_back();
  return path;
}

}  // namespace base::native
