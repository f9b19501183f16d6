// A path as a value: folder, base name and extension, in UTF-8. It never touches the disk.
//
// Both slashes divide a path that is given as text, since peers run on either platform. Where a
// delimiter has to be added, it is this platform's.

#pragma once

#include <string>
#include <string_view>

namespace base {

class Pathname {
 public:
  Pathname() = default;
  explicit Pathname(std::string_view pathname) { SetPathname(pathname); }
  Pathname(std::string_view folder, std::string_view filename);

  static bool IsFolderDelimiter(char c) { return c == '/' || c == '\\'; }
  static char DefaultFolderDelimiter();

  std::string pathname() const { return folder_ + basename_ + extension_; }
  // Empty, or ends with a delimiter.
  const std::string& folder() const { return folder_; }
  // The folder's last component with its delimiter, and what stands before that.
  std::string folder_name() const;
  std::string parent_folder() const;
  // Empty for the path of a folder.
  std::string filename() const { return basename_ + extension_; }
  const std::string& basename() const { return basename_; }
  // Empty, or starts with a dot.
  const std::string& extension() const { return extension_; }
  // A "file://" URL, form-encoded as a whole.
  std::string url() const;

  bool empty() const { return folder_.empty() && basename_.empty() && extension_.empty(); }
  void clear();

  void SetPathname(std::string_view pathname);
  // Continues from the folder; the present file name is dropped.
  void AppendPathname(std::string_view relative);
  void AppendPathname(const Pathname& relative) { AppendPathname(relative.pathname()); }
  void SetFolder(std::string_view folder);
  void AppendFolder(std::string_view folder);
  void SetFilename(std::string_view filename);
  void SetBasename(std::string_view basename) { basename_ = basename; }
  void SetExtension(std::string_view extension);

  void SetFolderDelimiter(char delimiter) { folder_delimiter_ = delimiter; }
  // Writes every delimiter in the folder as the folder delimiter.
  void Normalize();

  bool operator==(const Pathname& other) const { return pathname() == other.pathname(); }

 private:
  size_t LastFolderStart() const;

  std::string folder_;
  std::string basename_;
  std::string extension_;
  char folder_delimiter_ = DefaultFolderDelimiter();
};

}  // namespace base
