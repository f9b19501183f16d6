// The writing half of a TarStream, which owns it: takes the bytes of an archive, which come from a
// peer and are trusted in nothing, and makes its files and folders.

#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "base/io/file_stream.h"
#include "base/io/pathname.h"
#include "http/tar_format.h"
#include "http/tar_selection.h"
#include "http/tar_target.h"

namespace base {

class TarUnpacker {
 public:
  // Borrows both, and adds to `omissions` what it leaves out, and what the packer says it did. An
  // archive of more than `entry_limit` entries fails.
  TarUnpacker(const TarSelection* selection, TarOmissions* omissions, uint64_t entry_limit)
      : selection_(selection), omissions_(omissions), entries_left_(entry_limit) {}

  bool Open(const Pathname& root) { return target_.Open(root); }
  // Takes bytes from the front of `data`.
  TarStep Step(std::span<const char> data);
  bool finished() const { return at_end_ && zeros_left_ == 0; }

 private:
  TarStep TakeHeader(std::span<const char> data);
  TarStep TakeData(std::span<const char> data);
  TarStep TakeZeros(std::span<const char> data);
  TarStep BeginEntry(TarEntry entry);
  int CloseFile();

  const TarSelection* const selection_;
  TarOmissions* const omissions_;
  TarTarget target_;
  uint64_t entries_left_;

  TarBlock header_{};
  size_t header_size_ = 0;
  // Closed while the data of a skipped entry passes. It goes before the target, which may delete
  // it.
  FileStream file_;
  // While the packer's list of omissions passes, instead of a file.
  bool reading_omissions_ = false;
  std::string omissions_data_;
  uint32_t data_left_ = 0;
  size_t zeros_left_ = 0;
  bool at_end_ = false;
};

}  // namespace base
