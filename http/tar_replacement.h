// The new content of a file that an archive's entry replaces. It waits in the root of the unpacking
// until it is whole, so that an archive that breaks off costs the old file nothing. The TarTarget
// owns it.

#pragma once

#include <string>
#include <string_view>

#include "base/io/pathname.h"

namespace base {

class TarReplacement {
 public:
  // Deletes what a process that was killed has left of replacements below this entry's top folder.
  static void Sweep(const Pathname& root, std::string_view entry_path);

  // `old_file` is where the entry belongs.
  TarReplacement(const Pathname& root, std::string_view entry_path, Pathname old_file);
  TarReplacement(const TarReplacement&) = delete;
  TarReplacement& operator=(const TarReplacement&) = delete;
  ~TarReplacement();

  // An empty file to write to. The path is empty when none could be made.
  const Pathname& path() const { return path_; }
  // Puts it, closed, in the place of the old file.
  bool Commit();

 private:
  const Pathname old_file_;
  Pathname path_;
};

}  // namespace base
