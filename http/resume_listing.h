// What the receiver of a folder holds already. Both ends give their tar stream the same listing:
// the producer leaves those bytes out, and the unpacker appends the rest.

#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace base {

struct ListedEntry {
  bool is_folder = false;
  uint32_t size = 0;
  uint64_t modified = 0;  // Travels with the listing; the tar stream does not look at it.

  bool operator==(const ListedEntry&) const = default;
};

// By path below the archive's root, delimited by "/". A folder's path ends with one.
using ResumeListing = std::map<std::string, ListedEntry, std::less<>>;

}  // namespace base
