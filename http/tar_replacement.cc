#include "http/tar_replacement.h"

#include <utility>

#include "base/io/directory_iterator.h"
#include "base/io/filesystem.h"
#include "base/text/md5.h"

namespace base {
namespace {

// Other archives may be unpacked into the same root meanwhile, and the user's files may lie there.
// The digest tells this one's apart, however long the folder's name.
std::string NamePrefix(std::string_view entry_path) {
  return '~' + MD5(entry_path.substr(0, entry_path.find('/'))) + '.';
}

}  // namespace

void TarReplacement::Sweep(const Pathname& root, std::string_view entry_path) {
  const std::string prefix = NamePrefix(entry_path);
  DirectoryIterator entry;
  for (bool more = entry.Iterate(root); more; more = entry.Next()) {
    if (entry.Name().starts_with(prefix) && entry.Kind() == FileKind::kFile) {
      Filesystem::DeleteFile(entry.Path());
    }
  }
}

TarReplacement::TarReplacement(const Pathname& root, std::string_view entry_path, Pathname old_file)
    : old_file_(std::move(old_file)),
      path_(Filesystem::TempFilename(root, NamePrefix(entry_path))) {}

TarReplacement::~TarReplacement() {
  if (!path_.empty()) Filesystem::DeleteFile(path_);
}

// The old file is deleted rather than written over, since it may have another name outside.
bool TarReplacement::Commit() {
  if (!Filesystem::FileExists(path_) || Filesystem::IsFolder(old_file_)) return false;
  Filesystem::DeleteFile(old_file_);
  if (!Filesystem::MoveFile(path_, old_file_)) return false;
  path_ = Pathname();
  return true;
}

}  // namespace base
