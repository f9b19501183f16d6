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
#include <vector>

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
  std::optional<TarEntry> file_begun;  // With the size of what follows.
};

// The entries of a folder that its archive lacks: those that the packer could not carry, and those
// that the unpacker could not give their names. Whoever receives the folder must hear of both, so
// the packer ends an archive that lacks something with one more entry, at kTarOmissionsPath, whose
// data are these paths. An entry of a shared folder lies below the folder's name, and the packer
// leaves out a file of that path at the top, so no other entry has it; an unpacker that does not
// know it skips the entry. A long list keeps its beginning, and every path is made fit to be shown.
class TarOmissions {
 public:
  static constexpr size_t kMaxPaths = 100;
  // A path that was too long for the archive is in it all the same, up to this many bytes of the
  // UTF-8 that is shown, cut between characters.
  static constexpr size_t kMaxPathLength = 1024;

  void Add(std::string_view path);
  void Add(const TarOmissions& other);
  bool empty() const { return paths_.empty(); }
  const std::vector<std::string>& paths() const { return paths_; }
  // Whether more were left out than paths() has.
  bool more() const { return more_; }

  std::string Encode() const;
  static TarOmissions Decode(std::string_view data);

 private:
  std::vector<std::string> paths_;
  bool more_ = false;
};

// With a colon, which a peer that does not know it takes for an unsafe name.
inline constexpr std::string_view kTarOmissionsPath = ":left-out";
inline constexpr size_t kMaxTarOmissionsSize =
    TarOmissions::kMaxPaths * (TarOmissions::kMaxPathLength + 1) + 1;

// `path` with every backslash as a slash.
std::string ToTarPath(std::string_view path);
// `path` with a '?' for each control character and each of Unicode's line and paragraph
// separators, so that a path stays on its line and commands no terminal.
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
