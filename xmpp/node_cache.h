// Keeps the memory of the tree nodes that a thread frees, for the nodes that it makes next.
//
// A stanza's nodes are made and freed by the dozen, and a flood makes and frees them in batches of
// many stanzas: more of one size than the allocator keeps at hand for a thread, whose slow path
// then costs as much as the rest of building the tree. Each thread has its own shelves, a few
// hundred blocks to a size, which it empties as it ends. A block may be freed on another thread
// than the one that took it.

#pragma once

#include <cstddef>

namespace xmpp {

class NodeCache {
 public:
  static void* Take(size_t size);
  static void Give(void* block, size_t size) noexcept;
};

}  // namespace xmpp
