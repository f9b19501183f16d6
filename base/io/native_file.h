// The file primitives of the operating system. Each platform folder implements them, and only
// base/io/ calls them.
//
// Paths are UTF-8; one that holds a NUL names nothing. An int result is 0 or a C library error
// number, of which callers tell EEXIST, ENOENT and EXDEV apart. No name here is a macro on Windows.

#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/io/file_info.h"

namespace base::native {

extern const char kFolderDelimiter;
extern const bool kNamesIgnoreCase;

// The platform's own limits: length, reserved characters and device names.
bool IsAllowedName(std::string_view name);

// Sets errno and gives null on failure, also for a folder. Child processes do not inherit the file.
// An 'x' in the mode demands that nothing exists under that name, an 'n' opens only a regular file
// with that one name that belongs to the effective user (on Windows, or to the Administrators group
// that owns what an administrator creates; it fails with ELOOP where the last name of the path is a
// link and with EACCES for another user's file, and truncates nothing else), and a 'p' creates a
// file that only its owner may read, where the system lets a file have rights of its own.
std::FILE* OpenFile(const std::string& path, const char* mode, FileShare share);
bool Seek(std::FILE* file, uint64_t position);
std::optional<uint64_t> Tell(std::FILE* file);

std::optional<FileInfo> Examine(std::FILE* file);
std::optional<FileInfo> Examine(const std::string& path, Links links);
// The absolute path of something that exists, without links and dots; empty on failure.
std::string Resolve(const std::string& path);
// The last name of the path as its folder keeps it, which may differ in case where names ignore
// it; empty when nothing is there.
std::string StoredName(const std::string& path);

int MakeFolder(const std::string& path);
int RemoveEmptyFolder(const std::string& path);
// Removes anything but a folder; of a link, the link itself.
int Unlink(const std::string& path);
// Neither replaces anything. Rename stays on one volume; Duplicate copies no folder, keeps the
// modification time and leaves nothing behind when it fails.
int Rename(const std::string& from, const std::string& to);
int Duplicate(const std::string& from, const std::string& to, Links links);

// Each is empty when it cannot be found.
std::string CurrentFolder();
std::string TemporaryFolder();
// A folder in the temporary one that no other user may enter: `known`, where it still is one or can
// be made one again, else one named `prefix` and more, made where it is missing. Where somebody
// else holds that name, it is a fresh one beside it. Its path is empty where another user could
// change what the temporary folder holds, and so swap ours for something else.
struct PrivateFolder {
  std::string path;
  bool fresh = false;  // Under a name of its own, since somebody else holds the usual one.
};
PrivateFolder PrivateTemporaryFolder(std::string_view prefix, const std::string& known);
std::string AppDataFolder(bool per_user);

// What the local clock showed at that moment. Both are seconds since 1970.
int64_t ToLocalTime(int64_t utc);

// An open listing of one folder.
class Listing {
 public:
  enum class Step { kEntry, kEnd, kFailed };

  // `folder` ends with a delimiter. Null on failure.
  static std::unique_ptr<Listing> Open(const std::string& folder);
  virtual ~Listing() = default;

  virtual Step Next(std::string* name, FileKind* kind) = 0;
  // About the entry that Next gave last, without following it.
  virtual std::optional<FileInfo> Examine() const = 0;
};

}  // namespace base::native
