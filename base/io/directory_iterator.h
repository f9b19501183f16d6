// Walks the entries of one folder, in no particular order and without following links:
//
//   DirectoryIterator entry;
//   for (bool more = entry.Iterate(folder); more; more = entry.Next()) {
//     if (entry.IsDots()) continue;
//
// The name and the kind come with the listing; size and times may cost one system call for each
// entry. An iterator belongs to one thread at a time.

#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "base/io/file_info.h"
#include "base/io/pathname.h"

namespace base {

namespace native {
class Listing;
}

class DirectoryIterator {
 public:
  DirectoryIterator();
  DirectoryIterator(DirectoryIterator&&) noexcept;
  DirectoryIterator& operator=(DirectoryIterator&&) noexcept;
  ~DirectoryIterator();

  // Moves to the first entry. `folder` need not end with a delimiter.
  bool Iterate(const Pathname& folder);
  bool Next();
  // After Iterate or Next said false: whether the folder could not be read, rather than ended.
  bool failed() const { return failed_; }

  const std::string& Name() const { return name_; }
  // The folder, with the entry's name as the file name.
  Pathname Path() const { return Pathname(folder_, name_); }
  // "." and ".." may come in any position.
  bool IsDots() const { return name_ == "." || name_ == ".."; }
  FileKind Kind() const { return kind_; }
  bool IsDirectory() const { return kind_ == FileKind::kFolder; }

  // Nothing when the entry has gone or may not be examined; the two below then give 0.
  const std::optional<FileInfo>& Info() const;
  uint64_t FileSize() const;
  // The last write, in seconds since 1970 by the local clock. Info has it in UTC.
  int64_t FileTime(int64_t* create_time = nullptr) const;

 private:
  std::string folder_;
  std::unique_ptr<native::Listing> listing_;
  bool failed_ = false;
  std::string name_;
  FileKind kind_ = FileKind::kFile;
  mutable std::optional<FileInfo> info_;
};

}  // namespace base
