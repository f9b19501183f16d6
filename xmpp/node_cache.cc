#include "xmpp/node_cache.h"

#include <cstdint>
#include <new>

namespace xmpp {
namespace {

constexpr size_t kGrain = 16;
constexpr size_t kSizes = 8;  // Blocks of up to 128 bytes, which all nodes are.

struct FreeBlock {
  FreeBlock* next;
};

// Trivial, so that it lasts as long as its thread: a node may be freed after the shelves are
// emptied. Nothing here has a thread_local destructor, because on Windows such a destructor runs
// after the thread's other thread_local storage is gone, and would find the shelves empty.
struct Shelves {
  FreeBlock* first[kSizes];
  uint32_t count[kSizes];
  bool kept;  // The thread keeps what it frees.
};

constinit thread_local Shelves t_shelves{};

}  // namespace

NodeCache::Keeping::Keeping() { t_shelves.kept = true; }

NodeCache::Keeping::~Keeping() {
  Shelves& shelves = t_shelves;
  shelves.kept = false;
  for (size_t size = 0; size < kSizes; ++size) {
    while (FreeBlock* block = shelves.first[size]) {
      shelves.first[size] = block->next;
      ::operator delete(block);
    }
    shelves.count[size] = 0;
  }
}

void* NodeCache::Take(size_t size) {
  const size_t shelf = (size - 1) / kGrain;
  if (shelf >= kSizes) return ::operator new(size);
  Shelves& shelves = t_shelves;
  if (FreeBlock* const block = shelves.first[shelf]) {
    shelves.first[shelf] = block->next;
    --shelves.count[shelf];
    return block;
  }
  // Of the shelf's size, so that it fits any node that the shelf may hand it to later.
  return ::operator new((shelf + 1) * kGrain);
}

void NodeCache::Give(void* block, size_t size) noexcept {
  const size_t shelf = (size - 1) / kGrain;
  Shelves& shelves = t_shelves;
  if (!shelves.kept || shelf >= kSizes || shelves.count[shelf] == NodeCache::kKeptOfASize) {
    return ::operator delete(block);
  }
  auto* const freed = static_cast<FreeBlock*>(block);
  freed->next = shelves.first[shelf];
  shelves.first[shelf] = freed;
  ++shelves.count[shelf];
}

}  // namespace xmpp
