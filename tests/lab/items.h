// Files and folders to send, and the hashes by which they are compared afterwards.

#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace lab {

inline constexpr uint64_t kMebibyte = 1 << 20;

// These make the folders above `path`, and give `path`. The content depends on the file's name.
std::filesystem::path MakeFile(const std::filesystem::path& path, uint64_t size);
// About 1 MiB on three levels, with empty entries and names in several scripts.
std::filesystem::path MakeNestedFolder(const std::filesystem::path& path);

// Names that Linux holds and Windows refuses: a backslash, a colon, a last dot or blank, a device,
// a control character, bytes that are no UTF-8, and the name of the archive's own last entry.
inline const std::vector<std::string> kNamesOnlyLinuxHolds = {
    "back\\slash.txt", "\\",        "..\\up", "at 10:30", "last dot.", "last blank ", "CON",
    "nul.txt",         "tab\tname", "\xff",   ":left-out"};
// A folder that both hold, whose every entry only Linux holds.
inline constexpr const char* kNamesOnlyLinuxHoldsInAFolder[] = {"all left out/aux",
                                                                "all left out/a:b"};
// Files under those names and under names that both hold, beside ordinary ones, a folder
// "back\slash folder" with a file "inner", and an empty folder.
std::filesystem::path MakeAwkwardFolder(const std::filesystem::path& path);

// The paths that a transfer's note names as left out, or nothing when it names none.
std::optional<std::set<std::string>> LeftOut(const std::string& note);

// The SHA-256 of each file by its path below `item`, which is "." for the item itself. A folder
// has the text "folder", and a link, pipe or device "special". Empty when there is no such item.
std::map<std::string, std::string> Hashes(const std::filesystem::path& item);

// Of a file, or of all files below a folder. It may be called while they are written.
uint64_t TotalSize(const std::filesystem::path& item);

}  // namespace lab
