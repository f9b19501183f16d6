#include "http/tar_selection.h"

#include "base/text/ascii.h"
#include "http/tar_format.h"

namespace base {

void TarSelection::AddFilter(std::string_view path) { filters_.push_back(ToTarPath(path)); }

void TarSelection::RenameTopFolder(std::string_view from, std::string_view to) {
  renamed_from_ = std::string(from) + '/';
  renamed_to_ = std::string(to) + '/';
}

bool TarSelection::PassesFilters(std::string_view path, bool ignore_case) const {
  return filters_.empty() || FindFilter(path, ignore_case);
}

const std::string* TarSelection::FindFilter(std::string_view path, bool ignore_case) const {
  for (const std::string& filter : filters_) {
    const std::string_view part = IsTarFolder(filter) ? path.substr(0, filter.size()) : path;
    if (ignore_case ? EqualsIgnoreCase(part, filter) : part == filter) return &filter;
  }
  return nullptr;
}

std::string TarSelection::ListedPath(std::string path) const {
  if (path.starts_with(renamed_from_)) path.replace(0, renamed_from_.size(), renamed_to_);
  return path;
}

std::optional<std::string> TarSelection::Destination(std::string path) const {
  if (StartsWithIgnoreCase(path, renamed_from_)) path.replace(0, renamed_from_.size(), renamed_to_);
  if (PassesFilters(path, /*ignore_case=*/false)) return path;
  const std::string* const filter = FindFilter(path, /*ignore_case=*/true);
  if (!filter) return std::nullopt;
  return path.replace(0, filter->size(), *filter);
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
