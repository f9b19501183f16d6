#include "session/fileshare/file_listing.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "base/io/directory_iterator.h"
#include "base/io/filesystem.h"
#include "base/text/number.h"

namespace p2p {
namespace {

using base::ListedEntry;
using base::ResumeListing;

constexpr size_t kMaxTextLength = 32768;
constexpr size_t kMaxCountLength = 8;
constexpr size_t kMaxPathLength = 255;
constexpr size_t kMaxSizeLength = 8;
constexpr size_t kMaxTimeLength = 64;
// The largest size that kMaxSizeLength digits hold.
constexpr uint64_t kMaxListedSize = 99'999'999;

std::string EncodeCount(size_t count) { return std::to_string(count) + '|'; }

std::string EncodeEntry(const std::string& path, const ListedEntry& entry) {
  return path + ',' + std::to_string(static_cast<int32_t>(entry.size)) + ',' +
         std::to_string(static_cast<int32_t>(entry.modified)) + '|';
}

// Takes what stands before the delimiter, and the delimiter, off the text.
std::optional<std::string_view> TakeField(std::string_view& text, char delimiter, size_t longest) {
  const size_t end = text.substr(0, longest + 1).find(delimiter);
  if (end == std::string_view::npos) return std::nullopt;
  const std::string_view field = text.substr(0, end);
  text.remove_prefix(end + 1);
  return field;
}

uint32_t ReadWord(std::string_view text) {
  return static_cast<uint32_t>(base::ParseLeadingNumber<int32_t>(text));
}

bool CanTravel(const std::string& name) {
  const auto breaks_text = [](char c) {
    return c == ',' || c == '\x7f' || static_cast<unsigned char>(c) < ' ';
  };
  return base::Filesystem::IsAllowedName(name) &&
         std::none_of(name.begin(), name.end(), breaks_text);
}

// The unpacker appends neither through a link nor to a file that has a second name or another
// owner.
bool CanResume(const std::optional<base::FileInfo>& info) {
  return info && info->kind == base::FileKind::kFile && info->link_count <= 1 && info->own &&
         info->size <= kMaxListedSize;
}

class Lister {
 public:
  void Walk(const base::Pathname& folder, const std::string& prefix) {
    base::DirectoryIterator entry;
    for (bool more = entry.Iterate(folder); more; more = entry.Next()) {
      const std::string path = prefix + entry.Name();
      if (!CanTravel(entry.Name()) || path.size() > kMaxPathLength) continue;
      if (entry.IsDirectory()) {
        Walk(entry.Path(), path + '/');
      } else if (CanResume(entry.Info()) && !Add(path, entry)) {
        return;
      }
    }
  }

  ResumeListing Take() { return std::move(listing_); }

 private:
  // False when the text would grow too long.
  bool Add(const std::string& path, const base::DirectoryIterator& file) {
    const ListedEntry entry{.size = static_cast<uint32_t>(file.FileSize()),
                            .modified = static_cast<uint64_t>(file.FileTime())};
    const size_t length = entries_length_ + EncodeEntry(path, entry).size();
    if (EncodeCount(listing_.size() + 1).size() + length > kMaxTextLength) return false;
    entries_length_ = length;
    listing_.emplace(path, entry);
    return true;
  }

  ResumeListing listing_;
  size_t entries_length_ = 0;
};

}  // namespace

std::string EncodeFileListing(const ResumeListing& listing) {
  if (listing.empty()) return {};
  std::string text = EncodeCount(listing.size());
  for (const auto& [path, entry] : listing) text += EncodeEntry(path, entry);
  return text;
}

ResumeListing DecodeFileListing(std::string_view text) {
  ResumeListing listing;
  if (!TakeField(text, '|', kMaxCountLength)) return listing;
  while (const auto path = TakeField(text, ',', kMaxPathLength)) {
    const auto size = TakeField(text, ',', kMaxSizeLength);
    const auto time = size ? TakeField(text, '|', kMaxTimeLength) : std::nullopt;
    if (!size || !time) break;
    listing[std::string(*path)] = {.size = ReadWord(*size), .modified = ReadWord(*time)};
  }
  return listing;
}

ResumeListing ListLocalFiles(const std::string& root) {
  Lister lister;
  lister.Walk(base::Pathname(root), "");
  return lister.Take();
}

ResumeListing NormalizeListing(const ResumeListing& listing) {
  ResumeListing normalized;
  for (const auto& [key, entry] : listing) {
    std::string path = key;
    std::replace(path.begin(), path.end(), '\\', '/');
    if (entry.is_folder && !path.ends_with('/')) path += '/';
    normalized[path] = entry;
  }
  return normalized;
}

}  // namespace p2p
