// Lookups in the lists of JIDs that several data objects keep.

#pragma once

#include <algorithm>
#include <string>
#include <vector>

namespace protocol {

using JidList = std::vector<std::string>;

inline bool Contains(const JidList& list, const std::string& jid) {
  return std::find(list.begin(), list.end(), jid) != list.end();
}

inline std::string EntryOrEmpty(const JidList& list, unsigned index) {
  return index < list.size() ? list[index] : std::string();
}

}  // namespace protocol
