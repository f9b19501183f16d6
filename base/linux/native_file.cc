#include "base/io/native_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <string_view>

namespace base::native {
namespace {

constexpr mode_t kFolderMode = 0777;
constexpr size_t kCopyChunkSize = 1 << 30;

// The system would cut a path at a NUL and act on another file. The empty path names nothing.
const char* CPath(const std::string& path) {
  return path.find('\0') == std::string::npos ? path.c_str() : "";
}

int ErrorOf(int result) { return result == 0 ? 0 : errno; }

FileKind KindOf(mode_t mode) {
  if (S_ISREG(mode)) return FileKind::kFile;
  if (S_ISDIR(mode)) return FileKind::kFolder;
  return S_ISLNK(mode) ? FileKind::kLink : FileKind::kSpecial;
}

std::optional<FileInfo> ExamineAt(int folder, const char* path, int flags) {
  struct statx status;
  constexpr unsigned kWanted =
      STATX_TYPE | STATX_SIZE | STATX_MTIME | STATX_BTIME | STATX_NLINK | STATX_UID;
  if (statx(folder, path, flags, kWanted, &status) != 0) return std::nullopt;
  const FileKind kind = KindOf(status.stx_mode);
  return FileInfo{
      .kind = kind,
      .size = kind == FileKind::kFile ? status.stx_size : 0,
      .modify_time = status.stx_mtime.tv_sec,
      .create_time = (status.stx_mask & STATX_BTIME ? status.stx_btime : status.stx_mtime).tv_sec,
      .link_count = status.stx_nlink,
      .own = status.stx_uid == geteuid(),
  };
}

int CopyContents(int source, int target) {
  struct stat status;
  if (fstat(source, &status) != 0) return errno;
  // Before the first byte, so that a private file is never readable. FAT refuses, and has no need.
  fchmod(target, status.st_mode & ACCESSPERMS);
  while (const ssize_t count = sendfile(target, source, nullptr, kCopyChunkSize)) {
    if (count < 0 && errno != EINTR) return errno;
  }
  const timespec times[] = {status.st_atim, status.st_mtim};
  futimens(target, times);
  return 0;
}

int CopyToNewFile(int source, const char* to) {
  const int target = open(to, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
  if (target < 0) return errno;
  const int copy_error = CopyContents(source, target);
  const int close_error = ErrorOf(close(target));
  const int error = copy_error != 0 ? copy_error : close_error;
  if (error != 0) unlink(to);
  return error;
}

int DuplicateLink(const char* from, const char* to) {
  char target[PATH_MAX + 1] = {};
  if (readlink(from, target, PATH_MAX) < 0) return errno;
  return ErrorOf(symlink(target, to));
}

std::string FolderFromEnvironment(const char* variable) {
  const char* const value = secure_getenv(variable);
  return value && value[0] == '/' ? value : "";
}

class DirListing : public Listing {
 public:
  explicit DirListing(DIR* folder) : folder_(folder) {}
  ~DirListing() override { closedir(folder_); }

  Step Next(std::string* name, FileKind* kind) override {
    errno = 0;
    entry_ = readdir(folder_);
    if (!entry_) return errno == 0 ? Step::kEnd : Step::kFailed;
    *name = entry_->d_name;
    *kind = KindOf(DTTOIF(entry_->d_type));
    // Some file systems keep the kind out of their listings.
    if (entry_->d_type == DT_UNKNOWN) {
      if (const std::optional<FileInfo> info = Examine()) *kind = info->kind;
    }
    return Step::kEntry;
  }

  std::optional<FileInfo> Examine() const override {
    return ExamineAt(dirfd(folder_), entry_->d_name, AT_SYMLINK_NOFOLLOW);
  }

 private:
  DIR* const folder_;
  const dirent* entry_ = nullptr;
};

// The letters of a mode that fopen does not know.
constexpr char kOwnLetters[] = "np";

int OpenFlags(std::string_view mode) {
  const bool both = mode.find('+') != std::string_view::npos;
  int flags = O_CLOEXEC | (both ? O_RDWR : mode[0] == 'r' ? O_RDONLY : O_WRONLY);
  const bool plain = mode.find('n') != std::string_view::npos;
  // A file that is truncated only once it has shown what it is.
  if (mode[0] == 'w') flags |= O_CREAT | (plain ? 0 : O_TRUNC);
  if (mode[0] == 'a') flags |= O_CREAT | O_APPEND;
  if (mode.find('x') != std::string_view::npos) flags |= O_EXCL;
  // Opening a pipe for writing alone would wait for its reader.
  if (plain) flags |= O_NOFOLLOW | O_NONBLOCK;
  return flags;
}

// Through a second name the file would be somebody else's, and a pipe or a device is no file. A
// file of another user is theirs to read and change, whatever we write to it.
bool IsPlainFile(int descriptor) {
  struct stat status;
  if (fstat(descriptor, &status) != 0) return false;
  if (!S_ISREG(status.st_mode)) {
    errno = EINVAL;
  } else if (status.st_nlink != 1) {
    errno = EMLINK;
  } else if (status.st_uid != geteuid()) {
    errno = EACCES;
  } else {
    return true;
  }
  return false;
}

// Only the owner of a folder, and root, may rename what it holds; anybody may where anybody may
// write to it, unless the sticky bit keeps each entry to its own owner.
bool IsSafeParent(const std::string& folder) {
  struct stat status;
  if (stat(CPath(folder), &status) != 0 || !S_ISDIR(status.st_mode)) return false;
  if (status.st_uid != 0 && status.st_uid != geteuid()) return false;
  return (status.st_mode & (S_IWGRP | S_IWOTH)) == 0 || (status.st_mode & S_ISVTX) != 0;
}

// Makes the folder where it is missing, and says whether it is the user's alone.
bool MakePrivate(const std::string& folder) {
  mkdir(CPath(folder), S_IRWXU);
  struct stat status;
  return lstat(CPath(folder), &status) == 0 && S_ISDIR(status.st_mode) &&
         status.st_uid == geteuid() && (status.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

bool MakePlain(int descriptor, std::string_view mode) {
  if (!IsPlainFile(descriptor)) return false;
  if (mode[0] == 'w' && ftruncate(descriptor, 0) != 0) return false;
  return fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK) == 0;
}

std::FILE* OpenWithOwnLetters(const char* path, std::string_view mode) {
  if (mode.empty() || std::string_view("rwa").find(mode[0]) == std::string_view::npos) {
    errno = EINVAL;
    return nullptr;
  }
  const mode_t permissions = mode.find('p') != std::string_view::npos ? S_IRUSR | S_IWUSR : 0666;
  const int descriptor = open(path, OpenFlags(mode), permissions);
  if (descriptor < 0) return nullptr;
  if (mode.find('n') != std::string_view::npos && !MakePlain(descriptor, mode)) {
    const int error = errno;
    close(descriptor);
    errno = error;
    return nullptr;
  }
  std::string stream_mode(mode);
  std::erase_if(stream_mode, [](char letter) { return letter == 'n' || letter == 'p'; });
  std::FILE* const file = fdopen(descriptor, stream_mode.c_str());
  if (!file) close(descriptor);
  return file;
}

}  // namespace

constinit const char kFolderDelimiter = '/';
constinit const bool kNamesIgnoreCase = false;

bool IsAllowedName(std::string_view name) { return name.size() <= NAME_MAX; }

std::FILE* OpenFile(const std::string& path, const char* mode, FileShare /*share*/) {
  const std::string_view letters = mode;
  std::FILE* const file = letters.find_first_of(kOwnLetters) == std::string_view::npos
                              ? std::fopen(CPath(path), (std::string(mode) + 'e').c_str())
                              : OpenWithOwnLetters(CPath(path), letters);
  if (!file || mode[0] != 'r') return file;
  const std::optional<FileInfo> info = Examine(file);
  if (!info || info->kind != FileKind::kFolder) return file;
  std::fclose(file);
  errno = EISDIR;
  return nullptr;
}

bool Seek(std::FILE* file, uint64_t position) {
  return fseeko64(file, static_cast<off64_t>(position), SEEK_SET) == 0;
}

std::optional<uint64_t> Tell(std::FILE* file) {
  const off64_t position = ftello64(file);
  return position < 0 ? std::nullopt : std::optional<uint64_t>(position);
}

std::optional<FileInfo> Examine(std::FILE* file) {
  return ExamineAt(fileno(file), "", AT_EMPTY_PATH);
}

std::optional<FileInfo> Examine(const std::string& path, Links links) {
  return ExamineAt(AT_FDCWD, CPath(path), links == Links::kFollow ? 0 : AT_SYMLINK_NOFOLLOW);
}

std::string Resolve(const std::string& path) {
  char resolved[PATH_MAX];
  return realpath(CPath(path), resolved) ? resolved : "";
}

std::string StoredName(const std::string& path) {
  struct stat info;
  if (lstat(CPath(path), &info) != 0) return {};
  return path.substr(path.rfind('/') + 1);
}

int MakeFolder(const std::string& path) { return ErrorOf(mkdir(CPath(path), kFolderMode)); }

int RemoveEmptyFolder(const std::string& path) { return ErrorOf(rmdir(CPath(path))); }

int Unlink(const std::string& path) { return ErrorOf(unlink(CPath(path))); }

int Rename(const std::string& from, const std::string& to) {
  const int error =
      ErrorOf(renameat2(AT_FDCWD, CPath(from), AT_FDCWD, CPath(to), RENAME_NOREPLACE));
  if (error != EINVAL && error != ENOSYS) return error;
  // Network file systems do not know the flag.
  if (Examine(to, Links::kDoNotFollow)) return EEXIST;
  return ErrorOf(rename(CPath(from), CPath(to)));
}

int Duplicate(const std::string& from, const std::string& to, Links links) {
  const std::optional<FileInfo> info = Examine(from, links);
  if (!info) return errno;
  if (info->kind == FileKind::kLink) return DuplicateLink(CPath(from), CPath(to));
  if (info->kind != FileKind::kFile) return EINVAL;
  const int source = open(CPath(from), O_RDONLY | O_CLOEXEC);
  if (source < 0) return errno;
  const int error = CopyToNewFile(source, CPath(to));
  close(source);
  return error;
}

std::string CurrentFolder() { return Resolve("."); }

std::string TemporaryFolder() {
  const std::string folder = FolderFromEnvironment("TMPDIR");
  return folder.empty() ? P_tmpdir : folder;
}

// The folder is shared by all, so the name may have been taken by somebody else, as a link too.
// Ours is used by its name later, so the folder that holds it must not let anybody else swap it.
PrivateFolder PrivateTemporaryFolder(std::string_view prefix, const std::string& known) {
  const std::string temporary = TemporaryFolder();
  if (!IsSafeParent(temporary)) return {};
  const std::string own = temporary + '/' + std::string(prefix) + std::to_string(geteuid());
  const bool known_here = known.starts_with(temporary + '/') &&
                          known.find('/', temporary.size() + 1) == std::string::npos;
  if (known_here && MakePrivate(known)) return {known, known != own};
  if (MakePrivate(own)) return {own, false};
  std::string fresh = own + "-XXXXXX";
  return mkdtemp(fresh.data()) ? PrivateFolder{fresh, true} : PrivateFolder{};
}

std::string AppDataFolder(bool per_user) {
  if (!per_user) return "/var/lib";
  std::string folder = FolderFromEnvironment("XDG_DATA_HOME");
  if (!folder.empty()) return folder;
  folder = FolderFromEnvironment("HOME");
  return folder.empty() ? folder : folder + "/.local/share";
}

int64_t ToLocalTime(int64_t utc) {
  const time_t moment = utc;
  tm local;
  return localtime_r(&moment, &local) ? utc + local.tm_gmtoff : utc;
}

std::unique_ptr<Listing> Listing::Open(const std::string& folder) {
  DIR* const listing = opendir(CPath(folder));
  return listing ? std::make_unique<DirListing>(listing) : nullptr;
}

}  // namespace base::native
