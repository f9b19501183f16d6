#include "http/tar_selection.h"

#include <algorithm>

#include "base/text/ascii.h"
#include "http/tar_format.h"

namespace base {

void TarSelection::AddFilter(std::string_view path) { filters_.push_back(ToTarPath(path)); }

void TarSelection::RenameTopFolder(std::string_view from, std::string_view to) {
  renamed_from_ = std::string(from) + '/';
  renamed_to_ = std::string(to) + '/';
}

void TarSelection::Rename(std::string& path) const {
  if (path.starts_with(renamed_from_)) path.replace(0, renamed_from_.size(), renamed_to_);
}

bool TarSelection::PassesFilters(std::string_view path, bool ignore_case) const {
  const auto selects = [&](const std::string& filter) {
    const std::string_view part = IsTarFolder(filter) ? path.substr(0, filter.size()) : path;
    return ignore_case ? EqualsIgnoreCase(part, filter) : part == filter;
  };
  return filters_.empty() || std::any_of(filters_.begin(), filters_.end(), selects);
}

bool TarSelection::IsListedFolder(std::string_view path) const {
  const auto listed = listing_.find(path);
  return listed != listing_.end() && listed->second.is_folder;
}

std::optional<uint32_t> TarSelection::ListedFileSize(std::string_view path) const {
  const auto listed = listing_.find(path);
  if (listed == listing_.end() || listed->second.is_folder) return std::nullopt;
  return listed->second.size;
}

uint32_t TarSelection::BytesHeld(std::string_view path, uint32_t size) const {
  const uint32_t listed = ListedFileSize(path).value_or(0);
  return listed <= size ? listed : 0;
}

}  // namespace base
