#include "base/io/file_replacement.h"

#include <utility>

#include "base/io/filesystem.h"

namespace base {

std::unique_ptr<FileReplacement> FileReplacement::Begin(const Pathname& old,
                                                        std::string_view folder,
                                                        std::string_view prefix) {
  Pathname path(folder, "");
  if (!CreateUniqueFile(&path, /*create_empty=*/true, prefix)) return nullptr;
  return std::make_unique<FileReplacement>(old, std::move(path));
}

FileReplacement::FileReplacement(Pathname old, Pathname path)
    : old_(std::move(old)), path_(std::move(path)) {}

FileReplacement::~FileReplacement() {
  if (!committed_) Filesystem::DeleteFile(path_);
}

std::optional<Pathname> FileReplacement::Commit() {
  if (!Filesystem::FileExists(path_) || Filesystem::IsFolder(old_)) return std::nullopt;
  // Deleted rather than written over, since it may have another name somewhere.
  if (!Filesystem::DeleteFile(old_) && Filesystem::FileExists(old_)) return std::nullopt;
  committed_ = true;
  return Filesystem::MoveFile(path_, old_) ? old_ : path_;
}

}  // namespace base
