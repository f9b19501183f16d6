#include "base/io/filesystem.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <vector>

#include "base/io/directory_iterator.h"
#include "base/io/native_file.h"
#include "base/io/native_path.h"
#include "base/text/ascii.h"
#include "base/text/fixed_text.h"
#include "base/text/hex.h"
#include "base/text/secure_random.h"

namespace base {
namespace {

using native::WithDelimiter;
using native::WithoutDelimiter;

// The name as given, and then the numbers 1 to 99.
constexpr unsigned kNameAttempts = 100;
// Random names that are taken already; more would mean that the folder is not ours to fill.
constexpr unsigned kRandomNameAttempts = 100;
constexpr std::string_view kPrivateFolderPrefix = "vorkatel-";

std::optional<FileKind> KindAt(const std::string& path) {
  const std::optional<FileInfo> info = native::Examine(WithoutDelimiter(path), Links::kDoNotFollow);
  return info ? std::optional(info->kind) : std::nullopt;
}

bool IsWithin(std::string_view path, const std::string& folder) {
  if (folder.empty()) return false;
  const std::string prefix = WithDelimiter(folder);
  return native::kNamesIgnoreCase ? StartsWithIgnoreCase(path, prefix) : path.starts_with(prefix);
}

std::string ParentOf(const std::string& folder) {
  std::string parent = WithoutDelimiter(folder);
  while (!parent.empty() && !native::IsDelimiter(parent.back())) parent.pop_back();
  return parent.size() < folder.size() ? parent : "";
}

int MakeFolders(const std::string& folder) {
  if (const std::optional<FileInfo> info = native::Examine(folder, Links::kFollow)) {
    return info->kind == FileKind::kFolder ? 0 : EEXIST;
  }
  const std::string parent = ParentOf(folder);
  if (const int error = parent.empty() ? ENOENT : MakeFolders(parent)) return error;
  const int error = native::MakeFolder(folder);
  // Another thread or process may have been quicker.
  return error == 0 || Filesystem::IsFolder(Pathname(folder)) ? 0 : error;
}

struct Entry {
  std::string name;
  FileKind kind;
};

// Read whole, because the caller changes the folder and a deep tree must not use up descriptors.
std::optional<std::vector<Entry>> ListFolder(const std::string& folder) {
  std::vector<Entry> entries;
  DirectoryIterator entry;
  for (bool more = entry.Iterate(Pathname(folder)); more; more = entry.Next()) {
    if (!entry.IsDots()) entries.push_back({entry.Name(), entry.Kind()});
  }
  if (entry.failed()) return std::nullopt;
  return entries;
}

bool DeleteEntry(const std::string& path, FileKind kind) {
  if (kind != FileKind::kFolder) return native::Unlink(path) == 0;
  const std::optional<std::vector<Entry>> entries = ListFolder(path);
  if (!entries) return false;
  for (const Entry& entry : *entries) {
    if (!DeleteEntry(WithDelimiter(path) + entry.name, entry.kind)) return false;
  }
  return native::RemoveEmptyFolder(path) == 0;
}

bool MoveOneFile(const std::string& from, const std::string& to) {
  const int error = native::Rename(from, to);
  if (error == EXDEV) {
    return native::Duplicate(from, to, Links::kDoNotFollow) == 0 && native::Unlink(from) == 0;
  }
  if (error != 0) std::printf("errno: %d\n", error);
  return error == 0;
}

// Both folders exist. `from` is removed only once it is empty, so nothing is ever lost.
bool MoveFolderContents(const std::string& from, const std::string& to) {
  const std::optional<std::vector<Entry>> entries = ListFolder(from);
  if (!entries) return false;
  for (const Entry& entry : *entries) {
    const std::string source = WithDelimiter(from) + entry.name;
    const std::string target = WithDelimiter(to) + entry.name;
    const bool moved = entry.kind == FileKind::kFolder
                           ? native::MakeFolder(target) == 0 && MoveFolderContents(source, target)
                           : MoveOneFile(source, target);
    if (!moved) return false;
  }
  return native::RemoveEmptyFolder(from) == 0;
}

// Whether `path`, which need not exist, would lie in `folder`, however the two are spelled.
bool LeadsInto(const std::string& path, const std::string& folder) {
  for (std::string ancestor = path; !ancestor.empty(); ancestor = ParentOf(ancestor)) {
    const std::string resolved = native::Resolve(ancestor);
    if (!resolved.empty()) return IsWithin(WithDelimiter(resolved), native::Resolve(folder));
  }
  return false;
}

// 0, or EEXIST when the name is taken, or another error.
int CreateExclusively(const std::string& path) {
  int error = 0;
  if (FileStream().Open(path, "wbx", &error)) return 0;
  // Windows has another number for a name that a folder has taken.
  return KindAt(path) ? EEXIST : error;
}

bool ChooseFreshName(Pathname* path, bool create_empty, std::string_view prefix) {
  const std::string fresh = Filesystem::TempFilename(*path, prefix);
  if (fresh.empty()) return false;
  path->SetPathname(fresh);
  return create_empty || native::Unlink(fresh) == 0;
}

// The name with the number. Where the whole name would grow too long to be looked up, the base
// name gives way, a whole character at a time, and after it the end of an extension that is most
// of the name.
std::string NumberedFilename(const Pathname& path, unsigned number) {
  const std::string suffix = '(' + std::to_string(number) + ')';
  const bool fits = native::IsAllowedName(path.filename());
  std::string_view base = path.basename();
  std::string_view extension = path.extension();
  const auto numbered = [&] { return std::string(base).append(suffix).append(extension); };
  while (fits && !base.empty() && !native::IsAllowedName(numbered())) {
    base = CutText(base, base.size() - 1);
  }
  while (fits && !extension.empty() && !native::IsAllowedName(numbered())) {
    extension = CutText(extension, extension.size() - 1);
  }
  return numbered();
}

bool ChooseNumberedName(Pathname* path, bool create_empty) {
  Pathname candidate = *path;
  for (unsigned number = 0; number < kNameAttempts; ++number) {
    if (number > 0) candidate.SetFilename(NumberedFilename(*path, number));
    if (create_empty) {
      const int error = CreateExclusively(candidate.pathname());
      if (error == EEXIST) continue;
      if (error != 0) return false;
    } else if (KindAt(candidate.pathname())) {
      continue;
    }
    *path = candidate;
    return true;
  }
  return false;
}

// Chosen once for the process, so that transfers do not each leave a folder of their own.
struct PrivateFolderChoice {
  std::mutex mutex;
  native::PrivateFolder folder;
};

PrivateFolderChoice& PrivateFolderChosen() {
  static PrivateFolderChoice choice;
  return choice;
}

}  // namespace

std::optional<FileInfo> Filesystem::GetFileInfo(const Pathname& path, Links links) {
  const std::string text = path.pathname();
  return native::Examine(links == Links::kFollow ? text : WithoutDelimiter(text), links);
}

bool Filesystem::IsFolder(const Pathname& path) {
  const std::optional<FileInfo> info = GetFileInfo(path);
  return info && info->kind == FileKind::kFolder;
}

bool Filesystem::FileExists(const Pathname& path) { return GetFileInfo(path).has_value(); }

std::optional<uint64_t> Filesystem::GetFileSize(const Pathname& path) {
  return FileStream::GetSize(path.pathname());
}

std::string Filesystem::StoredName(const Pathname& path) {
  return native::StoredName(WithoutDelimiter(path.pathname()));
}

Pathname Filesystem::Resolve(const Pathname& path) {
  return Pathname(native::Resolve(path.pathname()));
}

bool Filesystem::IsAllowedName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  const auto is_forbidden = [](char c) { return c == '\0' || Pathname::IsFolderDelimiter(c); };
  return std::none_of(name.begin(), name.end(), is_forbidden) && native::IsAllowedName(name);
}

bool Filesystem::CanHoldName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  const auto is_forbidden = [](char c) { return c == '\0' || native::IsDelimiter(c); };
  return std::none_of(name.begin(), name.end(), is_forbidden) && native::IsAllowedName(name);
}

bool Filesystem::NamesIgnoreCase() { return native::kNamesIgnoreCase; }

bool Filesystem::CreateFolder(const Pathname& path, int* error) {
  const std::string folder = path.pathname();
  const int result = folder.ends_with(native::kFolderDelimiter) ? MakeFolders(folder) : EINVAL;
  if (error) *error = result;
  return result == 0;
}

std::unique_ptr<FileStream> Filesystem::OpenFile(const Pathname& path, const char* mode) {
  auto stream = std::make_unique<FileStream>();
  stream->Open(path.pathname(), mode);
  return stream;
}

bool Filesystem::DeleteFile(const Pathname& path) {
  const std::string text = WithoutDelimiter(path.pathname());
  const std::optional<FileKind> kind = KindAt(text);
  return kind && DeleteEntry(text, *kind);
}

bool Filesystem::DeleteEmptyFolder(const Pathname& path) {
  const std::string text = WithoutDelimiter(path.pathname());
  return KindAt(text) == FileKind::kFolder && native::RemoveEmptyFolder(text) == 0;
}

bool Filesystem::CopyFile(const Pathname& from, const Pathname& to) {
  return native::Duplicate(from.pathname(), to.pathname(), Links::kFollow) == 0;
}

bool Filesystem::MoveFile(const Pathname& from, const Pathname& to) {
  if (KindAt(from.pathname()) == FileKind::kFolder) return MoveFolder(from, to);
  return MoveOneFile(from.pathname(), to.pathname());
}

bool Filesystem::MoveFolder(const Pathname& from, const Pathname& to) {
  const std::string source = WithoutDelimiter(from.pathname());
  const std::string target = WithoutDelimiter(to.pathname());
  if (KindAt(source) != FileKind::kFolder || KindAt(target) || LeadsInto(target, source)) {
    return false;
  }
  const int error = native::Rename(source, target);
  if (error == 0 || error == EEXIST) return error == 0;
  return MakeFolders(WithDelimiter(target)) == 0 && MoveFolderContents(source, target);
}

bool Filesystem::GetTemporaryFolder(Pathname* path, bool create, std::string_view append) {
  const std::string folder = native::TemporaryFolder();
  if (folder.empty()) return false;
  path->clear();
  path->SetFolder(WithDelimiter(folder));
  path->AppendFolder(append);
  return !create || CreateFolder(*path);
}

bool Filesystem::GetPrivateTemporaryFolder(Pathname* path) {
  PrivateFolderChoice& choice = PrivateFolderChosen();
  const std::lock_guard lock(choice.mutex);
  choice.folder = native::PrivateTemporaryFolder(kPrivateFolderPrefix, choice.folder.path);
  if (choice.folder.path.empty()) return false;
  path->clear();
  path->SetFolder(WithDelimiter(choice.folder.path));
  return CreateFolder(*path);
}

void Filesystem::ReleasePrivateTemporaryFolder(const Pathname& path) {
  PrivateFolderChoice& choice = PrivateFolderChosen();
  const std::lock_guard lock(choice.mutex);
  if (!choice.folder.fresh || path.pathname() != WithDelimiter(choice.folder.path)) return;
  // It stays while it holds anything.
  native::RemoveEmptyFolder(choice.folder.path);
}

bool Filesystem::IsTemporaryPath(const Pathname& path) {
  return IsWithin(path.pathname(), native::TemporaryFolder());
}

std::string Filesystem::TempFilename(const Pathname& folder, std::string_view prefix) {
  const std::string stem = WithDelimiter(folder.pathname()) + std::string(prefix);
  for (unsigned attempt = 0; attempt < kRandomNameAttempts; ++attempt) {
    // Not CreateRandomId: a seeded generator would give every process the same names.
    char bytes[4];
    if (!FillSecureRandom(bytes, sizeof bytes)) break;
    std::string path = stem + HexEncode({bytes, sizeof bytes}) + ".tmp";
    const int error = CreateExclusively(path);
    if (error == 0) return path;
    if (error != EEXIST) break;
  }
  return {};
}

bool CreateUniqueFile(Pathname* path, bool create_empty, std::string_view prefix) {
  if (path->folder().empty()) {
    Pathname temporary;
    if (!Filesystem::GetTemporaryFolder(&temporary, /*create=*/true)) {
      std::printf("Get temp failed\n");
      return false;
    }
    path->SetFolder(temporary.folder());
  }
  if (path->filename().empty()) return ChooseFreshName(path, create_empty, prefix);
  return ChooseNumberedName(path, create_empty);
}

bool CreateEmptyFile(const Pathname& path) { return CreateExclusively(path.pathname()) == 0; }

}  // namespace base
