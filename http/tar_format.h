// The blocks of an archive. Each entry is a header block and, for a file, its data padded with
// zeros to whole blocks; two blocks of zeros end the archive.
//
// The header is that of ustar, with one difference on which peers rely: a long path is cut
// anywhere, and its two halves are joined again without a slash.

#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace base {

inline constexpr size_t kTarBlockSize = 512;
inline constexpr size_t kTarMaxPathLength = 255;

using TarBlock = std::array<char, kTarBlockSize>;

struct TarEntry {
  std::string path;   // Delimited by "/". A folder's ends with one.
  uint32_t size = 0;  // Of the whole file, also when only its tail follows.
};

// One move of the packer or the unpacker.
struct TarStep {
  size_t moved = 0;  // Of the caller's bytes.
  int error = 0;
  bool unsafe_name = false;            // The unpacker has skipped an entry for it.
  std::optional<TarEntry> file_begun;  // With the size of what follows.
};

// `path` with every backslash as a slash.
std::string ToTarPath(std::string_view path);
// `path` without control characters, so that a peer cannot forge a record of the log with it.
std::string PrintablePath(std::string path);
constexpr bool IsTarFolder(std::string_view path) { return path.ends_with('/'); }

constexpr size_t TarPadding(uint32_t data_size) {
  return (kTarBlockSize - data_size % kTarBlockSize) % kTarBlockSize;
}
bool IsAllZeros(std::span<const char> bytes);

// The path has at most kTarMaxPathLength characters.
TarBlock FormatTarHeader(const TarEntry& entry, uint32_t modify_time);
// Null when the block is malformed, or all zeros.
std::optional<TarEntry> ParseTarHeader(const TarBlock& block);

}  // namespace base
