// The reading half of a TarStream, which owns it: walks a folder depth first and gives the bytes of
// its archive. It takes regular files and folders only, and follows no link.

#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/io/directory_iterator.h"
#include "base/io/file_stream.h"
#include "base/io/pathname.h"
#include "http/tar_format.h"
#include "http/tar_selection.h"

namespace base {

class TarPacker {
 public:
  // Borrows both, and adds to `omissions` what it leaves out.
  TarPacker(const TarSelection* selection, TarOmissions* omissions)
      : selection_(selection), omissions_(omissions) {}

  bool Open(const Pathname& root);
  // Fills the front of `buffer`, or moves on to the next entry.
  TarStep Step(std::span<char> buffer);
  bool finished() const { return folders_.empty() && header_left_ == 0 && zeros_left_ == 0; }

 private:
  struct Folder {
    std::string path;  // In the archive.
    DirectoryIterator entry;
    bool has_entry = false;
  };

  bool EnterFolder(const Pathname& folder, std::string path);
  TarStep TakeNextEntry();
  void LeaveOut(std::string_view path, std::string_view reason);
  void QueueEnd();
  std::optional<std::string> SelectedPath(const Folder& folder);
  void BeginFolder(const DirectoryIterator& entry, const std::string& path);
  TarStep BeginFile(const DirectoryIterator& entry, const std::string& path);
  void QueueHeader(const TarEntry& entry, int64_t modify_time);
  TarStep ReadFile(std::span<char> buffer);

  const TarSelection* const selection_;
  TarOmissions* const omissions_;
  std::vector<Folder> folders_;  // The innermost is last.

  // What is still to come of the current entry, in this order. The list of omissions comes from
  // memory rather than from the file.
  TarBlock header_{};
  size_t header_left_ = 0;
  FileStream file_;
  std::string omissions_data_;
  uint32_t data_left_ = 0;
  size_t zeros_left_ = 0;
};

}  // namespace base
