#include "base/io/native_file.h"

#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <utility>
#include <vector>

#include "base/io/file_time.h"
#include "base/win32/long_path.h"
#include "base/win32/system.h"

// They need the definitions above.
#include <aclapi.h>
#include <sddl.h>
#include <shlobj.h>

namespace base::native {
namespace {

using win32::Handle;
using win32::ToLongPath;

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

constexpr std::pair<DWORD, int> kErrorNumbers[] = {
    {ERROR_FILE_NOT_FOUND, ENOENT},      {ERROR_PATH_NOT_FOUND, ENOENT},
    {ERROR_INVALID_DRIVE, ENOENT},       {ERROR_BAD_NETPATH, ENOENT},
    {ERROR_BAD_NET_NAME, ENOENT},        {ERROR_FILE_EXISTS, EEXIST},
    {ERROR_ALREADY_EXISTS, EEXIST},      {ERROR_NOT_SAME_DEVICE, EXDEV},
    {ERROR_ACCESS_DENIED, EACCES},       {ERROR_SHARING_VIOLATION, EACCES},
    {ERROR_LOCK_VIOLATION, EACCES},      {ERROR_WRITE_PROTECT, EROFS},
    {ERROR_DISK_FULL, ENOSPC},           {ERROR_HANDLE_DISK_FULL, ENOSPC},
    {ERROR_DIR_NOT_EMPTY, ENOTEMPTY},    {ERROR_DIRECTORY, ENOTDIR},
    {ERROR_INVALID_NAME, EINVAL},        {ERROR_FILENAME_EXCED_RANGE, ENAMETOOLONG},
    {ERROR_TOO_MANY_OPEN_FILES, EMFILE},
};

int LastErrorNumber() {
  const DWORD error = GetLastError();
  for (const auto& [code, number] : kErrorNumbers) {
    if (code == error) return number;
  }
  return EIO;
}

int ErrorOf(BOOL succeeded) { return succeeded ? 0 : LastErrorNumber(); }

uint64_t Join(DWORD high, DWORD low) { return uint64_t{high} << 32 | low; }

int64_t ToUnixTime(const FILETIME& time) {
  return FileTimeToUnixTime(Join(time.dwHighDateTime, time.dwLowDateTime));
}

// Only some reparse points lead elsewhere. The others are files in a cloud, and the like.
FileKind KindOf(DWORD attributes, DWORD tag) {
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) && IsReparseTagNameSurrogate(tag)) {
    return FileKind::kLink;
  }
  return attributes & FILE_ATTRIBUTE_DIRECTORY ? FileKind::kFolder : FileKind::kFile;
}

// The records of an open file and of a listing name these fields alike.
template <typename Record>
FileInfo InfoOf(const Record& record, DWORD tag) {
  const FileKind kind = KindOf(record.dwFileAttributes, tag);
  return {
      .kind = kind,
      .size = kind == FileKind::kFile ? Join(record.nFileSizeHigh, record.nFileSizeLow) : 0,
      .modify_time = ToUnixTime(record.ftLastWriteTime),
      .create_time = ToUnixTime(record.ftCreationTime),
  };
}

std::optional<FileInfo> ExamineHandle(HANDLE file, Links links) {
  if (GetFileType(file) != FILE_TYPE_DISK) return FileInfo{.kind = FileKind::kSpecial};
  BY_HANDLE_FILE_INFORMATION record;
  if (!GetFileInformationByHandle(file, &record)) return std::nullopt;
  FILE_ATTRIBUTE_TAG_INFO reparse = {};
  if (links == Links::kDoNotFollow && (record.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
      !GetFileInformationByHandleEx(file, FileAttributeTagInfo, &reparse, sizeof reparse)) {
    return std::nullopt;
  }
  FileInfo info = InfoOf(record, reparse.ReparseTag);
  info.link_count = record.nNumberOfLinks;
  return info;
}

// `rights` are those of a file that this creates; null for those that its folder passes on.
Handle Open(const std::string& path, DWORD access, DWORD share, DWORD disposition, DWORD flags,
            const SECURITY_ATTRIBUTES* rights = nullptr) {
  const HANDLE file =
      CreateFileW(ToLongPath(path).c_str(), access, share, const_cast<SECURITY_ATTRIBUTES*>(rights),
                  disposition, flags, nullptr);
  if (file != INVALID_HANDLE_VALUE) return Handle(file);
  errno = LastErrorNumber();
  return nullptr;
}

// What the system tells of the process for `kind`; empty on failure.
std::vector<char> ReadToken(TOKEN_INFORMATION_CLASS kind) {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
  const Handle owned(token);
  DWORD size = 0;
  GetTokenInformation(token, kind, nullptr, 0, &size);
  std::vector<char> record(size);
  if (size == 0 || !GetTokenInformation(token, kind, record.data(), size, &size)) return {};
  return record;
}

// The user that the process runs as, and the owner that it gives what it creates: the same user, or
// for an administrator the Administrators group. Either is null when the system does not tell.
class Identity {
 public:
  static const Identity& Own() {
    static const Identity identity;
    return identity;
  }

  PSID user() const {
    return user_.empty() ? nullptr : reinterpret_cast<const TOKEN_USER*>(user_.data())->User.Sid;
  }
  PSID creator() const {
    return creator_.empty() ? nullptr
                            : reinterpret_cast<const TOKEN_OWNER*>(creator_.data())->Owner;
  }

 private:
  const std::vector<char> user_ = ReadToken(TokenUser);
  const std::vector<char> creator_ = ReadToken(TokenOwner);
};

// Full rights for the process's user and none for anybody else, whatever the folder passes on.
// Null when they cannot be written down.
const SECURITY_ATTRIBUTES* PrivateRights() {
  static const PSECURITY_DESCRIPTOR descriptor = []() -> PSECURITY_DESCRIPTOR {
    LPWSTR user = nullptr;
    if (!Identity::Own().user() || !ConvertSidToStringSidW(Identity::Own().user(), &user)) {
      return nullptr;
    }
    const std::wstring text = L"D:P(A;;FA;;;" + std::wstring(user) + L")";
    LocalFree(user);
    PSECURITY_DESCRIPTOR result = nullptr;
    return ConvertStringSecurityDescriptorToSecurityDescriptorW(text.c_str(), SDDL_REVISION_1,
                                                                &result, nullptr)
               ? result
               : nullptr;
  }();
  static const SECURITY_ATTRIBUTES rights = {sizeof rights, descriptor, FALSE};
  return descriptor ? &rights : nullptr;
}

// Whatever rights a file has, its owner may give themselves any others. A volume that keeps no
// rights lets everybody do everything with every file anyway.
bool IsOwnFile(HANDLE file) {
  DWORD volume_flags = 0;
  if (GetVolumeInformationByHandleW(file, nullptr, 0, nullptr, nullptr, &volume_flags, nullptr,
                                    0) &&
      !(volume_flags & FILE_PERSISTENT_ACLS)) {
    return true;
  }
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetSecurityInfo(file, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr,
                      nullptr, &descriptor) != ERROR_SUCCESS) {
    return false;
  }
  const Identity& own = Identity::Own();
  const bool ours = owner && ((own.user() && EqualSid(owner, own.user())) ||
                              (own.creator() && EqualSid(owner, own.creator())));
  LocalFree(descriptor);
  return ours;
}

// Folders too, and without getting in anybody's way.
Handle OpenForQuestions(const std::string& path, Links links) {
  const DWORD link_flag = links == Links::kFollow ? 0 : FILE_FLAG_OPEN_REPARSE_POINT;
  return Open(path, FILE_READ_ATTRIBUTES, kShareAll, OPEN_EXISTING,
              FILE_FLAG_BACKUP_SEMANTICS | link_flag);
}

DWORD ShareMode(FileShare share) {
  if (share == FileShare::kDenyNone) return kShareAll;
  if (share == FileShare::kDenyWrite) return FILE_SHARE_READ;
  return share == FileShare::kDenyRead ? FILE_SHARE_WRITE : 0;
}

// The link itself is opened, and refused once it shows what it is, as is a file with a second name
// or one that somebody else made beforehand, in a folder that others may write: it is theirs to
// read and to fill. Truncating waits until then, since the system would otherwise overwrite the
// link. `rights` are those of a file that this creates.
Handle OpenNoLink(const std::string& path, std::string_view mode, DWORD access, DWORD share,
                  const SECURITY_ATTRIBUTES* rights) {
  DWORD disposition = OPEN_ALWAYS;
  if (mode.starts_with('r')) disposition = OPEN_EXISTING;
  if (mode.find('x') != std::string::npos) disposition = CREATE_NEW;
  Handle file = Open(path, access, share, disposition, FILE_FLAG_OPEN_REPARSE_POINT, rights);
  if (!file) return nullptr;
  const std::optional<FileInfo> info = ExamineHandle(file.get(), Links::kDoNotFollow);
  if (!info || info->kind == FileKind::kLink) {
    errno = info ? ELOOP : LastErrorNumber();
    return nullptr;
  }
  // Through a second name the file would be somebody else's.
  if (info->kind != FileKind::kFile || info->link_count != 1) {
    errno = info->kind == FileKind::kFile ? EMLINK : EINVAL;
    return nullptr;
  }
  if (!IsOwnFile(file.get())) {
    errno = EACCES;
    return nullptr;
  }
  if (mode.starts_with('w') && !SetEndOfFile(file.get())) {
    errno = LastErrorNumber();
    return nullptr;
  }
  return file;
}

// The system's C library knows no 'x', so the file is opened here and then handed to it.
Handle OpenInMode(const std::string& path, std::string_view mode, FileShare share) {
  DWORD access = mode.starts_with('r') ? GENERIC_READ : GENERIC_WRITE;
  if (mode.find('+') != std::string::npos) access = GENERIC_READ | GENERIC_WRITE;
  const bool private_file = mode.find('p') != std::string::npos;
  const SECURITY_ATTRIBUTES* const rights = private_file ? PrivateRights() : nullptr;
  if (private_file && !rights) {
    errno = EACCES;
    return nullptr;
  }
  const auto open = [&](DWORD disposition, DWORD flags) {
    return Open(path, access, ShareMode(share), disposition, flags, rights);
  };
  if (mode.find('n') != std::string::npos) {
    return OpenNoLink(path, mode, access, ShareMode(share), rights);
  }
  if (mode.starts_with('r')) return open(OPEN_EXISTING, 0);
  // Without the flag, a dangling link would have its target created.
  if (mode.find('x') != std::string::npos) return open(CREATE_NEW, FILE_FLAG_OPEN_REPARSE_POINT);
  if (mode.starts_with('w')) return open(CREATE_ALWAYS, 0);
  if (mode.starts_with('a')) return open(OPEN_ALWAYS, 0);
  errno = EINVAL;
  return nullptr;
}

// Being read-only protects the content, but here it would keep the name from going as well.
int Remove(const std::wstring& path, BOOL(WINAPI* remove)(LPCWSTR)) {
  const int error = ErrorOf(remove(path.c_str()));
  if (error != EACCES) return error;
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_READONLY))
    return error;
  SetFileAttributesW(path.c_str(), (attributes & ~FILE_ATTRIBUTE_READONLY) | FILE_ATTRIBUTE_NORMAL);
  if (remove(path.c_str())) return 0;
  SetFileAttributesW(path.c_str(), attributes);
  return error;
}

class SearchListing : public Listing {
 public:
  explicit SearchListing(std::string folder) : folder_(std::move(folder)) {}
  ~SearchListing() override {
    if (search_ != INVALID_HANDLE_VALUE) FindClose(search_);
  }

  bool Start() {
    const std::wstring path = ToLongPath(folder_);
    if (path.empty()) return false;
    search_ = FindFirstFileW((path + L'*').c_str(), &entry_);
    holds_first_ = search_ != INVALID_HANDLE_VALUE;
    // The root of a drive has no dot entries, so it may have none at all.
    return holds_first_ ||
           (GetLastError() == ERROR_FILE_NOT_FOUND && native::Examine(folder_, Links::kFollow));
  }

  Step Next(std::string* name, FileKind* kind) override {
    if (search_ == INVALID_HANDLE_VALUE) return Step::kEnd;
    if (!std::exchange(holds_first_, false) && !FindNextFileW(search_, &entry_)) {
      return GetLastError() == ERROR_NO_MORE_FILES ? Step::kEnd : Step::kFailed;
    }
    *name = win32::Narrow(entry_.cFileName);
    *kind = KindOf(entry_.dwFileAttributes, entry_.dwReserved0);
    return Step::kEntry;
  }

  // The listing does not count hard links and lags behind a file that is being written, so it
  // serves only for what we may not open.
  std::optional<FileInfo> Examine() const override {
    const std::string path = folder_ + win32::Narrow(entry_.cFileName);
    if (const Handle file = OpenForQuestions(path, Links::kDoNotFollow)) {
      return ExamineHandle(file.get(), Links::kDoNotFollow);
    }
    if (errno == ENOENT) return std::nullopt;
    return InfoOf(entry_, entry_.dwReserved0);
  }

 private:
  const std::string folder_;
  HANDLE search_ = INVALID_HANDLE_VALUE;
  WIN32_FIND_DATAW entry_ = {};
  bool holds_first_ = false;
};

}  // namespace

std::FILE* OpenFile(const std::string& path, const char* mode, FileShare share) {
  std::string stream_mode = mode;
  Handle handle = OpenInMode(path, stream_mode, share);
  if (!handle) return nullptr;
  std::erase_if(stream_mode,
                [](char letter) { return letter == 'x' || letter == 'n' || letter == 'p'; });
  const int flags = _O_NOINHERIT | (stream_mode.starts_with('a') ? _O_APPEND : 0) |
                    (stream_mode.find('b') == std::string::npos ? _O_TEXT : _O_BINARY);
  const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle.get()), flags);
  if (descriptor < 0) return nullptr;
  static_cast<void>(handle.release());
  std::FILE* const file = _fdopen(descriptor, stream_mode.c_str());
  if (!file) _close(descriptor);
  return file;
}

bool Seek(std::FILE* file, uint64_t position) {
  return _fseeki64(file, static_cast<int64_t>(position), SEEK_SET) == 0;
}

std::optional<uint64_t> Tell(std::FILE* file) {
  const int64_t position = _ftelli64(file);
  return position < 0 ? std::nullopt : std::optional<uint64_t>(position);
}

std::optional<FileInfo> Examine(std::FILE* file) {
  return ExamineHandle(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file))), Links::kFollow);
}

std::optional<FileInfo> Examine(const std::string& path, Links links) {
  const Handle file = OpenForQuestions(path, links);
  return file ? ExamineHandle(file.get(), links) : std::nullopt;
}

std::string Resolve(const std::string& path) {
  const Handle file = OpenForQuestions(path, Links::kFollow);
  if (!file) return {};
  return win32::FromLongPath(win32::ReadText([&](wchar_t* resolved, DWORD room) {
    return GetFinalPathNameByHandleW(file.get(), resolved, room, FILE_NAME_NORMALIZED);
  }));
}

// A search for the exact name finds the entry itself, under its own spelling.
std::string StoredName(const std::string& path) {
  WIN32_FIND_DATAW entry = {};
  const HANDLE search = FindFirstFileW(ToLongPath(path).c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) return {};
  FindClose(search);
  return win32::Narrow(entry.cFileName);
}

int MakeFolder(const std::string& path) {
  return ErrorOf(CreateDirectoryW(ToLongPath(path).c_str(), nullptr));
}

int RemoveEmptyFolder(const std::string& path) {
  return Remove(ToLongPath(path), RemoveDirectoryW);
}

int Unlink(const std::string& path) {
  const std::optional<FileInfo> info = Examine(path, Links::kDoNotFollow);
  const std::wstring long_path = ToLongPath(path);
  // A link to a folder is itself a folder to the system.
  const bool folder_link = info && info->kind == FileKind::kLink &&
                           (GetFileAttributesW(long_path.c_str()) & FILE_ATTRIBUTE_DIRECTORY);
  return Remove(long_path, folder_link ? RemoveDirectoryW : DeleteFileW);
}

int Rename(const std::string& from, const std::string& to) {
  return ErrorOf(MoveFileExW(ToLongPath(from).c_str(), ToLongPath(to).c_str(), 0));
}

int Duplicate(const std::string& from, const std::string& to, Links links) {
  const DWORD flags =
      COPY_FILE_FAIL_IF_EXISTS | (links == Links::kFollow ? 0 : COPY_FILE_COPY_SYMLINK);
  return ErrorOf(CopyFileExW(ToLongPath(from).c_str(), ToLongPath(to).c_str(), nullptr, nullptr,
                             nullptr, flags));
}

std::string CurrentFolder() {
  return win32::Narrow(
      win32::ReadText([](wchar_t* path, DWORD room) { return GetCurrentDirectoryW(room, path); }));
}

std::string TemporaryFolder() {
  // The environment often has it in 8.3 form.
  const std::wstring given =
      win32::ReadText([](wchar_t* path, DWORD room) { return GetTempPathW(room, path); });
  const std::wstring folder = win32::ReadText(
      [&](wchar_t* path, DWORD room) { return GetLongPathNameW(given.c_str(), path, room); });
  return folder.size() < MAX_PATH ? win32::Narrow(folder) : "";
}

// Each user has a temporary folder of their own, which no other user may enter or change.
PrivateFolder PrivateTemporaryFolder(std::string_view /*prefix*/, const std::string& /*known*/) {
  return {TemporaryFolder()};
}

std::string AppDataFolder(bool per_user) {
  wchar_t path[MAX_PATH];
  const int folder = per_user ? CSIDL_LOCAL_APPDATA : CSIDL_COMMON_APPDATA;
  return SHGetSpecialFolderPathW(nullptr, path, folder, /*create*/ TRUE) ? win32::Narrow(path) : "";
}

int64_t ToLocalTime(int64_t utc) {
  const uint64_t units = UnixTimeToFileTime(utc);
  FILETIME time = {static_cast<DWORD>(units), static_cast<DWORD>(units >> 32)};
  SYSTEMTIME universal;
  SYSTEMTIME local;
  // FileTimeToLocalFileTime would apply today's summer time to every date.
  const bool converted = FileTimeToSystemTime(&time, &universal) &&
                         SystemTimeToTzSpecificLocalTime(nullptr, &universal, &local) &&
                         SystemTimeToFileTime(&local, &time);
  return converted ? ToUnixTime(time) : utc;
}

std::unique_ptr<Listing> Listing::Open(const std::string& folder) {
  auto listing = std::make_unique<SearchListing>(folder);
  if (!listing->Start()) return nullptr;
  return listing;
}

}  // namespace base::native
