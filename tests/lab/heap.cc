#include "tests/lab/heap.h"

#include <malloc.h>

#include <atomic>
#include <cstddef>

// Null unless a sanitizer has replaced the allocator.
extern "C" [[gnu::weak]] int __sanitizer_install_malloc_and_free_hooks(
    void (*on_allocate)(const volatile void* block, size_t size),
    void (*on_free)(const volatile void* block));
extern "C" [[gnu::weak]] size_t __sanitizer_get_allocated_size(const volatile void* block);

namespace lab {
namespace {

// Blocks made before the hooks were in place take their size off when freed; only a difference
// of two counts means anything.
std::atomic<int64_t> counted_bytes = 0;

void OnAllocate(const volatile void* /*block*/, size_t size) {
  counted_bytes.fetch_add(static_cast<int64_t>(size), std::memory_order_relaxed);
}

// The hook runs before the block is given back, while its size can still be asked.
void OnFree(const volatile void* block) {
  if (!block) return;
  const auto size = static_cast<int64_t>(__sanitizer_get_allocated_size(block));
  counted_bytes.fetch_sub(size, std::memory_order_relaxed);
}

const bool counting = __sanitizer_install_malloc_and_free_hooks &&
                      __sanitizer_install_malloc_and_free_hooks(OnAllocate, OnFree) != 0;

}  // namespace

int64_t HeapInUse() {
  if (counting) return counted_bytes.load(std::memory_order_relaxed);
  const struct mallinfo2 heap = mallinfo2();
  return static_cast<int64_t>(heap.uordblks + heap.hblkhd);
}

}  // namespace lab
