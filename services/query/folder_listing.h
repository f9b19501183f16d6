// Reads a local folder for a listing. Links are listed as empty files and never followed.

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace services {

struct ListedItem {
  std::string path;
  bool is_file = false;
  uint64_t size = 0;
  uint64_t objects = 0;
  // In seconds since 1970 by the local clock. Missing for what could not be examined.
  std::optional<int64_t> create_time;
  std::optional<int64_t> modify_time;
};

struct ListedFolder : ListedItem {
  std::vector<ListedItem> entries;
};

// A folder that cannot be read gives an empty listing.
ListedFolder ListFolder(const std::string& path);
// The totals without the entries.
ListedFolder SummarizeFolder(const std::string& path);

}  // namespace services
