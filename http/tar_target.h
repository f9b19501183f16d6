// The folder into which an archive is unpacked. It decides where each entry goes, and sees to it
// that none leaves the folder, by its name or through a link that stands there. The unpacker owns
// it. Errors are the C library's numbers.
//
// Nothing that was there is shortened or lost to an entry that does not arrive whole: a file is
// appended to only where it was listed, and replaced only by a whole one, which waits in the root
// under a name of the archive's own until then.

#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/io/file_replacement.h"
#include "base/io/file_stream.h"
#include "base/io/pathname.h"
#include "http/tar_format.h"

namespace base {

class TarTarget {
 public:
  // Whether an entry with this path may be given to the operations below: each of its names is
  // one that this side can hold, so none leads elsewhere.
  static bool IsSafePath(std::string_view path);

  // Creates the root with its parents.
  bool Open(const Pathname& root);

  // Creates the folders of an entry's path.
  int EnterFolderOf(std::string_view path);
  // Opens `file` for the bytes that follow the entry's header. `listed_size` is what the producer
  // was told that we hold of it.
  int OpenFile(const TarEntry& entry, std::optional<uint32_t> listed_size, FileStream& file);
  // That file is whole and closed. A file that replaces another takes its place now.
  int FinishFile();

 private:
  int Replace(const TarEntry& entry, FileStream& file);
  Pathname Locate(std::string_view path) const;

  Pathname root_;
  std::string entered_;  // The path of the last entry's folder, which needs no second look.
  std::unique_ptr<FileReplacement> replacement_;  // Of the open file, when it replaces another.
  bool swept_ = false;  // Whether what killed processes left has been deleted.
};

}  // namespace base
