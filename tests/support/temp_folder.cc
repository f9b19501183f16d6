/*
 * Gives a test a uniquely named folder for the lifetime of one object, and reads and writes files
 * whole. The members turn a relative path into a full one through Text and leave the work on
 * contents to WriteFile and ReadFile, which can also be used on their own. Steps that fail inside
 * Require become a std::runtime_error.
 */
#include "tests/support/temp_folder.h"

#include <algorithm>
#include <stdexcept>

#include "base/io/filesystem.h"
#include "base/io/memory_stream.h"

namespace test {
namespace {

void Require(bool succeeded, const std::string& action) {
  if (!succeeded) throw std::runtime_error("Cannot " + action);
}

}  // namespace

TempFolder::TempFolder() {
  base::Pathname path;
  // Only the name is wanted: a file created there would stand in the folder's way.
  Require(base::CreateUniqueFile(&path, /*create_empty=*/false, "vorkatel-"), "find a free name");
  root_ = path.pathname() + base::Pathname::DefaultFolderDelimiter();
  Require(base::Filesystem::CreateFolder(Path()), "create " + root_);
}

// No Require here, as an exception that leaves a destructor ends the program.
TempFolder::~TempFolder() { base::Filesystem::DeleteFile(Path()); }

std::string TempFolder::Text(std::string_view relative) const {
  std::string tail(relative);
  std::replace(tail.begin(), tail.end(), '/', base::Pathname::DefaultFolderDelimiter());
  return root_ + tail;
}

std::string TempFolder::Write(std::string_view relative, std::string_view content) const {
  std::string path = Text(relative);
  WriteFile(path, content);
  return path;
}

std::string TempFolder::Read(std::string_view relative) const { return ReadFile(Text(relative)); }

bool TempFolder::Exists(std::string_view relative) const {
  return base::Filesystem::GetFileInfo(Path(relative), base::Links::kDoNotFollow).has_value();
}

void WriteFile(const std::string& path, std::string_view content) {
  // With '/' as the delimiter, "a/b.txt" gives "a/". Without any delimiter, npos + 1 wraps to 0
  // and the folder part is empty.
  const size_t folder_length = path.rfind(base::Pathname::DefaultFolderDelimiter()) + 1;
  base::Filesystem::CreateFolder(base::Pathname(path.substr(0, folder_length)));
  base::FileStream file;
  Require(file.Open(path, "wb"), "create " + path);
  file.WriteAll(content.data(), content.size());
  file.Close();
  // WriteAll's own result is unused; this one check after Close stands for the writing.
  Require(file.GetWriteError() == 0, "write " + path);
}

std::string ReadFile(const std::string& path) {
  base::FileStream file;
  Require(file.Open(path, "rb"), "open " + path);
  std::string content;
  base::StringStream sink(content);
  char buffer[65536];
  Require(base::Flow(&file, buffer, &sink) == base::StreamResult::kSuccess, "read " + path);
  return content;
}

}  // namespace test
