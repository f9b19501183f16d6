// Files and folders to send, and the hashes by which they are compared afterwards.

#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

namespace lab {

inline constexpr uint64_t kMebibyte = 1 << 20;

// These make the folders above `path`, and give `path`. The content depends on the file's name.
std::filesystem::path MakeFile(const std::filesystem::path& path, uint64_t size);
// About 1 MiB on three levels, with empty entries and names in several scripts.
std::filesystem::path MakeNestedFolder(const std::filesystem::path& path);

// The SHA-256 of each file by its path below `item`, which is "." for the item itself. A folder
// has the text "folder", and a link, pipe or device "special". Empty when there is no such item.
std::map<std::string, std::string> Hashes(const std::filesystem::path& item);

// Of a file, or of all files below a folder. It may be called while they are written.
uint64_t TotalSize(const std::filesystem::path& item);

}  // namespace lab
