#include "base/io/native_version.h"

namespace base::native {

// An ELF file has no version resource.
std::optional<FileVersion> ReadFileVersion(void* /*module*/) { return std::nullopt; }

WindowsVersion ReadWindowsVersion() { return {}; }

}  // namespace base::native
