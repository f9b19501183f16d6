// Scratch files for tests. The helpers throw when they fail, which fails the test.

#pragma once

#include <string>
#include <string_view>

#include "base/io/pathname.h"

namespace test {

// A fresh folder that is deleted, with all that it holds, when this object is.
class TempFolder {
 public:
  TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  ~TempFolder();

  // The full path of `relative`, which is written with '/'. The folder's own ends with a delimiter.
  std::string Text(std::string_view relative = {}) const;
  base::Pathname Path(std::string_view relative = {}) const {
    return base::Pathname(Text(relative));
  }

  // Creates the folders on the way, and returns the file's full path.
  std::string Write(std::string_view relative, std::string_view content) const;
  std::string Read(std::string_view relative) const;
  bool Exists(std::string_view relative) const;

 private:
  std::string root_;
};

// Creates the folders on the way.
void WriteFile(const std::string& path, std::string_view content);
std::string ReadFile(const std::string& path);

}  // namespace test
