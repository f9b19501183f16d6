// Version numbers that only the operating system knows. Each platform folder implements this.

#pragma once

#include <cstdint>
#include <optional>

namespace base::native {

// Each word holds two 16-bit parts, the high part first.
struct FileVersion {
  uint32_t most_significant = 0;
  uint32_t least_significant = 0;
};

// From the version resource of a loaded module, or with null of the process's executable.
std::optional<FileVersion> ReadFileVersion(void* module);

// All zero on a system that is no Windows.
struct WindowsVersion {
  bool nt = false;
  uint32_t major = 0;
  std::optional<uint32_t> minor;  // Absent when the system tells no details.
};

WindowsVersion ReadWindowsVersion();

}  // namespace base::native
