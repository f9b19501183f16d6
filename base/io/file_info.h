// What the file system tells about one of its entries.

#pragma once

#include <cstdint>

namespace base {

enum class FileKind {
  kFile,
  kFolder,
  kLink,     // A symbolic link or a junction, whatever it points to.
  kSpecial,  // A device, pipe or socket: reading it may never end.
};

struct FileInfo {
  FileKind kind = FileKind::kFile;
  uint64_t size = 0;  // 0 for anything but a file.
  // In seconds since 1970, UTC. Where no creation time is kept, the last change stands in.
  int64_t modify_time = 0;
  int64_t create_time = 0;
  uint32_t link_count = 1;  // The names of a file: its hard links.
  // Whether the effective user of this process owns it. Always true on Windows, where a listing
  // does not tell: there an open with 'n' (native_file.h) compares the owner instead.
  bool own = true;
};

enum class Links { kFollow, kDoNotFollow };

// What others may do with a file while it is open. Only Windows enforces it.
enum class FileShare { kDenyNone, kDenyWrite, kDenyRead, kDenyAll };

}  // namespace base
