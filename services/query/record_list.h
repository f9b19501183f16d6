// Builds the linked lists of the public query records in storage that does not move.

#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

namespace services {

// A record takes up to a kilobyte and a half, and a tag of a few bytes asks for one, so a report
// keeps at most this many of each kind. An honest answer is cut into pages of fifty entries.
inline constexpr size_t kMaxRecords = 1024;

// A zeroed node at the front of the list, or null once the storage holds kMaxRecords.
template <typename Node>
Node* PushFront(std::deque<Node>& storage, Node*& head, int32_t& count) {
  if (storage.size() == kMaxRecords) return nullptr;
  Node& node = storage.emplace_back();
  node.next = head;
  head = &node;
  ++count;
  return &node;
}

}  // namespace services
