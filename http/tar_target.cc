#include "http/tar_target.h"

#include <algorithm>
#include <cerrno>
#include <utility>
#include <vector>

#include "base/io/directory_iterator.h"
#include "base/io/filesystem.h"
#include "base/io/log.h"
#include "base/text/ascii.h"
#include "base/text/md5.h"

namespace base {
namespace {

// Fails where anything stands already, even a link that leads nowhere.
constexpr char kCreateNew[] = "wbx";

int OpenAs(const Pathname& path, const char* mode, FileStream& file) {
  int error = 0;
  if (!file.Open(path.pathname(), mode, &error)) return error != 0 ? error : EACCES;
  file.DisableBuffering();
  return 0;
}

int Refuse(const Pathname& path, std::string_view reason, int error) {
  LOG_LIMITED(kError) << "cannot unpack " << PrintablePath(path.pathname()) << ": " << reason;
  return error;
}

int Append(const Pathname& path, uint32_t held, FileStream& file) {
  const std::optional<FileInfo> info = Filesystem::GetFileInfo(path, Links::kDoNotFollow);
  if (!info || info->kind != FileKind::kFile || info->size != held) {
    return Refuse(path, "it is no longer the file that was listed", EIO);
  }
  // Its other name may lie anywhere.
  if (info->link_count > 1) return Refuse(path, "it has another name", EACCES);
  // Then it is theirs to read and change, and what we add with it.
  if (!info->own) return Refuse(path, "it is another user's", EACCES);
  // Opened as checked: a link, a second name or another user's file put there meanwhile is refused
  // too.
  return OpenAs(path, "abn", file);
}

// Where names ignore case, a file whose name differs from the entry's in case alone is another
// one, such as an earlier entry of the same archive, and no earlier attempt at this entry.
bool IsSpelledAs(const Pathname& path) {
  return !Filesystem::NamesIgnoreCase() || Filesystem::StoredName(path) == path.filename();
}

// An unlisted file of ours that stands where an entry goes, under the entry's own spelling, and is
// no larger, is what an earlier attempt left. Anything else there is somebody's, and stays.
bool IsEarlierAttempt(const Pathname& path, const FileInfo& info, const TarEntry& entry) {
  return info.kind == FileKind::kFile && info.own && info.size <= entry.size && IsSpelledAs(path);
}

// Other archives may be unpacked into the same root meanwhile, and the user's files may lie there.
// The digest of the top folder tells this one's replacements apart, however long the folder's name.
std::string ReplacementPrefix(std::string_view entry_path) {
  return '~' + MD5(entry_path.substr(0, entry_path.find('/'))) + '.';
}

// Deletes the replacements that a process has left when it was killed.
void DeleteLeftovers(const Pathname& root, std::string_view prefix) {
  DirectoryIterator entry;
  for (bool more = entry.Iterate(root); more; more = entry.Next()) {
    if (entry.Name().starts_with(prefix) && entry.Kind() == FileKind::kFile) {
      Filesystem::DeleteFile(entry.Path());
    }
  }
}

}  // namespace

bool TarTarget::IsSafePath(std::string_view path) {
  const std::vector<std::string> names = SplitString(path, "/");
  return !names.empty() && std::all_of(names.begin(), names.end(), Filesystem::CanHoldName);
}

bool TarTarget::Open(const Pathname& root) {
  root_ = root;
  return Filesystem::CreateFolder(root_);
}

int TarTarget::EnterFolderOf(std::string_view path) {
  for (size_t end = path.find('/'); end != std::string_view::npos; end = path.find('/', end + 1)) {
    const std::string_view folder = path.substr(0, end + 1);
    if (entered_.starts_with(folder)) continue;
    // With its delimiter, the path of a link would name what it points to.
    const Pathname entry = Locate(path.substr(0, end));
    const std::optional<FileInfo> info = Filesystem::GetFileInfo(entry, Links::kDoNotFollow);
    if (info && info->kind != FileKind::kFolder) return Refuse(entry, "it is no folder", EACCES);
    // Its owner could swap what it holds for a link between our look and our write.
    if (info && !info->own) return Refuse(entry, "the folder is another user's", EACCES);
    int error = 0;
    if (!info && !Filesystem::CreateFolder(Locate(folder), &error)) {
      return Refuse(entry, "the folder cannot be created", error);
    }
    entered_ = folder;
  }
  return 0;
}

// What stands at the entry's path decides. The first row that fits is the only one:
//
//   a listed file, and the      appended to while it is still the file that was listed, of ours
//   entry is no smaller         and with one name; else the entry is refused (EIO, EACCES), for
//                               only its tail comes. A listed file that is larger is another one,
//                               the whole entry comes, and the rows below decide
//   nothing                     the entry's file is created
//   an earlier attempt          replaced, once the entry is whole
//   anything else               stays, and the entry goes beside it under a numbered name
int TarTarget::OpenFile(const TarEntry& entry, std::optional<uint32_t> listed_size,
                        FileStream& file) {
  Pathname path = Locate(entry.path);
  if (listed_size && *listed_size <= entry.size) return Append(path, *listed_size, file);
  const int error = OpenAs(path, kCreateNew, file);
  if (error == 0) return 0;
  const std::optional<FileInfo> info = Filesystem::GetFileInfo(path, Links::kDoNotFollow);
  if (!info) return error;
  if (IsEarlierAttempt(path, *info, entry)) return Replace(entry, file);
  if (!CreateUniqueFile(&path, false)) return Refuse(path, "the name is taken", EACCES);
  return OpenAs(path, kCreateNew, file);
}

// The new contents wait in the root, so that none are ever left among the archive's own files, and
// take the old file's place in FinishFile. What a killed process left under this archive's prefix
// is deleted before the first replacement; an archive of the file share has one top folder, and so
// one prefix.
int TarTarget::Replace(const TarEntry& entry, FileStream& file) {
  const std::string prefix = ReplacementPrefix(entry.path);
  if (!std::exchange(swept_, true)) DeleteLeftovers(root_, prefix);
  replacement_ = FileReplacement::Begin(Locate(entry.path), root_.folder(), prefix);
  if (!replacement_) return Refuse(root_, "no file can be created", EACCES);
  // Made a moment ago, but by a name, in a folder that others may be able to write to.
  return OpenAs(replacement_->path(), "abn", file);
}

// A replacement that cannot take the old file's place fails the entry. Commit says where the new
// file is: at the old one's path once it has taken its place; still under its own name where the
// old one has gone but the move failed; nowhere where the old one had to stay.
int TarTarget::FinishFile() {
  const std::unique_ptr<FileReplacement> replacement = std::move(replacement_);
  if (!replacement) return 0;
  const std::optional<Pathname> placed = replacement->Commit();
  if (placed && *placed != replacement->path()) return 0;
  return Refuse(replacement->path(), "the name is taken", EACCES);
}

// Parsing the path as a whole would take a backslash in a name for a delimiter.
Pathname TarTarget::Locate(std::string_view path) const {
  const size_t name_start = path.rfind('/') + 1;
  std::string folder = root_.folder() + std::string(path.substr(0, name_start));
  std::replace(folder.begin(), folder.end(), '/', Pathname::DefaultFolderDelimiter());
  return Pathname(folder, path.substr(name_start));
}

}  // namespace base
