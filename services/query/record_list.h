// Builds the linked lists of the public query records in storage that does not move.

#pragma once

#include <cstdint>
#include <deque>

namespace services {

// A zeroed node at the front of the list.
template <typename Node>
Node& PushFront(std::deque<Node>& storage, Node*& head, int32_t& count) {
  Node& node = storage.emplace_back();
  node.next = head;
  head = &node;
  ++count;
  return node;
}

}  // namespace services
