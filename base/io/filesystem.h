// Operations on files and folders. They keep no state, so any thread may call them.
//
// Questions about a path follow symbolic links; deleting and moving never do.

#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/io/file_info.h"
#include "base/io/file_stream.h"
#include "base/io/pathname.h"

namespace base {

class Filesystem {
 public:
  Filesystem() = delete;

  static std::optional<FileInfo> GetFileInfo(const Pathname& path, Links links = Links::kFollow);
  static bool IsFolder(const Pathname& path);
  // Also true for a folder.
  static bool FileExists(const Pathname& path);
  static std::optional<uint64_t> GetFileSize(const Pathname& path);
  // The full path of what exists there, without links and dots; else empty.
  static Pathname Resolve(const Pathname& path);
  // The name of what exists there as its folder keeps it, in its own case; else empty.
  static std::string StoredName(const Pathname& path);

  // Whether one entry of a folder can have exactly this name on this platform. "", "." and ".."
  // never can, nor can a name with a slash of either kind, which would divide a Pathname.
  static bool IsAllowedName(std::string_view name);
  // Whether a folder can hold an entry of exactly this name, by this platform's rules alone: where
  // the backslash divides no path, it is an ordinary character. Such a name must not be parsed into
  // a Pathname, which would split it; Pathname(folder, name) keeps it whole.
  static bool CanHoldName(std::string_view name);
  // Whether two names that differ only by case are the same name on this platform.
  static bool NamesIgnoreCase();

  // With its parents. `path` must end with a delimiter. True as well when the folder exists.
  // `error` gets the C library's number for a failure.
  static bool CreateFolder(const Pathname& path, int* error = nullptr);
  // Never null: the stream's state tells whether it opened.
  static std::unique_ptr<FileStream> OpenFile(const Pathname& path, const char* mode);
  // A folder goes with all that it holds.
  static bool DeleteFile(const Pathname& path);
  static bool DeleteEmptyFolder(const Pathname& path);

  // These three fail when `to` exists. Moving works across volumes, and MoveFile takes folders too.
  static bool CopyFile(const Pathname& from, const Pathname& to);
  static bool MoveFile(const Pathname& from, const Pathname& to);
  static bool MoveFolder(const Pathname& from, const Pathname& to);

  // The system's temporary folder, or the folder `append` in it.
  static bool GetTemporaryFolder(Pathname* path, bool create, std::string_view append = {});
  static bool IsTemporaryPath(const Pathname& path);
  // A folder in the temporary one that is this user's alone, created if need be. The process keeps
  // to the one that it chose first while that stays so. False where another user could swap it
  // for something else: where the temporary folder is theirs, or anybody may write to it without
  // the sticky bit.
  static bool GetPrivateTemporaryFolder(Pathname* path);
  // Removes that folder if it is empty, and if it was made under a name of its own because
  // somebody else holds the usual one. The next call above makes it again.
  static void ReleasePrivateTemporaryFolder(const Pathname& path);
  // Creates an empty file with a fresh name and returns its path; empty on failure.
  static std::string TempFilename(const Pathname& folder, std::string_view prefix);
};

// Turns `path` into one where nothing stands yet. Without a folder it gets the temporary one;
// without a file name, `prefix` and a fresh name; a name that is taken becomes "name(1).ext", and
// so on up to 99.
bool CreateUniqueFile(Pathname* path, bool create_empty, std::string_view prefix = {});

// False when something stands there already.
bool CreateEmptyFile(const Pathname& path);

}  // namespace base
