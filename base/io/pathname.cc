/*
 * Splits a path into folder, base name and extension, and edits each part by itself. A folder that
 * is not empty ends with a delimiter once SetFolder or AppendFolder has run, so parts join by
 * plain concatenation. Both slashes divide a path on every platform.
 */
#include "base/io/pathname.h"

#include <algorithm>

#include "base/io/native_file.h"
#include "base/text/escape.h"

namespace base {
namespace {

// The length of `path` up to and including its last delimiter.
size_t FolderLength(std::string_view path) {
  const size_t delimiter = path.find_last_of("/\\");
  return delimiter == std::string_view::npos ? 0 : delimiter + 1;
}

}  // namespace

Pathname::Pathname(std::string_view folder, std::string_view filename) {
  SetFolder(folder);
  // Not searched for delimiters: a name with a backslash stays whole here, while SetPathname would
  // split it.
  SetFilename(filename);
}

char Pathname::DefaultFolderDelimiter() { return native::kFolderDelimiter; }

std::string Pathname::folder_name() const { return folder_.substr(LastFolderStart()); }

std::string Pathname::parent_folder() const { return folder_.substr(0, LastFolderStart()); }

std::string Pathname::url() const {
  std::string folder = folder_;
  std::replace(folder.begin(), folder.end(), '\\', '/');
  if (folder.size() > 1 && folder[1] == ':') folder[1] = '|';
  return UrlEncode("file://" + folder + filename());
}

void Pathname::clear() {
  folder_.clear();
  basename_.clear();
  extension_.clear();
}

void Pathname::SetPathname(std::string_view pathname) {
  // The argument may be a view of this object's own text.
  std::string folder(pathname.substr(0, FolderLength(pathname)));
  // Runs while folder_ is still intact, because `pathname` may view it.
  SetFilename(pathname.substr(folder.size()));
  folder_ = std::move(folder);
}

void Pathname::AppendPathname(std::string_view relative) {
  // The old file name is dropped: "a/" with "b/c.txt" becomes folder "a/b/" and name "c.txt".
  SetPathname(folder_ + std::string(relative));
}

void Pathname::SetFolder(std::string_view folder) {
  folder_ = folder;
  AppendFolder({});
}

void Pathname::AppendFolder(std::string_view folder) {
  folder_ += folder;
  // An empty folder stays empty, as a lone delimiter would turn a relative path into one from the
  // root.
  if (!folder_.empty() && !IsFolderDelimiter(folder_.back())) folder_ += folder_delimiter_;
}

void Pathname::SetFilename(std::string_view filename) {
  size_t dot = filename.rfind('.');
  // A leading dot starts no extension: ".profile" is all base name, while "a.tar.gz" gives "a.tar"
  // and ".gz".
  if (dot == 0 || dot == std::string_view::npos) dot = filename.size();
  std::string extension(filename.substr(dot));
  basename_ = filename.substr(0, dot);
  extension_ = std::move(extension);
}

void Pathname::SetExtension(std::string_view extension) {
  extension_ = extension;
  if (!extension_.empty() && extension_[0] != '.') extension_.insert(0, 1, '.');
}

void Pathname::Normalize() {
  std::replace_if(folder_.begin(), folder_.end(), IsFolderDelimiter, folder_delimiter_);
}

size_t Pathname::LastFolderStart() const {
  if (folder_.empty()) return 0;
  // Leaves out the last character, the closing delimiter, which would otherwise be the one found:
  // "a/b/" gives 2, hence parent "a/" and name "b/".
  return FolderLength({folder_.data(), folder_.size() - 1});
}

}  // namespace base
