// New contents for a file that exists. They are written under another name, so the old ones stay as
// they are until the new ones are whole. Whoever writes owns it, and closes the file first.

#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "base/io/pathname.h"

namespace base {

class FileReplacement {
 public:
  // Creates an empty file in `folder`, whose name begins with `prefix`. Null when that fails.
  static std::unique_ptr<FileReplacement> Begin(const Pathname& old, std::string_view folder,
                                                std::string_view prefix);

  FileReplacement(Pathname old, Pathname path);
  // Deletes the new file, unless it has been committed.
  ~FileReplacement();
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  // Where to write.
  const Pathname& path() const { return path_; }

  // Puts the new file in the old one's place, and says where it is: still at path() when the old
  // one has gone but the move failed. Nothing when the old one has to stay.
  std::optional<Pathname> Commit();

 private:
  const Pathname old_;
  const Pathname path_;
  bool committed_ = false;
};

}  // namespace base
