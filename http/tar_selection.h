// Which entries an archive holds, and how much of each. The producer and the unpacker must agree
// on this, so both ask the same questions here.

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "http/resume_listing.h"

namespace base {

class TarSelection {
 public:
  void AddFilter(std::string_view path);
  void RenameTopFolder(std::string_view from, std::string_view to);

  void set_listing(ResumeListing listing) { listing_ = std::move(listing); }

  bool PassesFilters(std::string_view path, bool ignore_case) const;
  // The path under which an entry that arrives would be in the listing.
  std::string ListedPath(std::string path) const;
  // Where that entry goes; nothing when the filters leave it out. Its sender may not tell cases
  // apart, so it passes in any case, but lands under the filter's spelling and never beside it.
  std::optional<std::string> Destination(std::string path) const;

  bool IsListedFolder(std::string_view path) const;
  std::optional<uint32_t> ListedFileSize(std::string_view path) const;
  // How many bytes of a file of `size` the archive leaves out. A listed file that is larger is
  // another file, so none.
  uint32_t BytesHeld(std::string_view path, uint32_t size) const;

 private:
  const std::string* FindFilter(std::string_view path, bool ignore_case) const;

  std::vector<std::string> filters_;
  ResumeListing listing_;
  std::string renamed_from_;
  std::string renamed_to_;
};

}  // namespace base
