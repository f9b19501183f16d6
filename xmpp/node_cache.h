// Keeps the memory of the tree nodes that a thread frees, for the nodes that it makes next.
//
// A stanza's nodes are made and freed by the dozen, and a flood makes and frees them in batches of
// many stanzas: more of one size than the allocator keeps at hand for a thread, whose slow path
// then costs as much as the rest of building the tree. A thread that reads a stream has its own
// shelves, a few hundred blocks to a size, for as long as it runs. On any other thread, a host's
// among them, a freed node goes straight back to the allocator: such a thread may drop the last of
// a stream's trees as it destroys an object and then live on for hours. A block may be freed on
// another thread than the one that took it.

#pragma once

#include <cstddef>
#include <cstdint>

namespace xmpp {

class NodeCache {
 public:
  // The blocks of one size that a keeping thread holds at most.
  static constexpr uint32_t kKeptOfASize = 256;

  // Made on the stack of a thread's main function: while it lives, the thread keeps what it frees,
  // and as it goes it gives all of that back. What the thread frees later goes straight back.
  class Keeping {
   public:
    Keeping();
    ~Keeping();
    Keeping(const Keeping&) = delete;
    Keeping& operator=(const Keeping&) = delete;
  };

  static void* Take(size_t size);
  static void Give(void* block, size_t size) noexcept;
};

}  // namespace xmpp
