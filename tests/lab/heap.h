// The bytes that this process holds on the heap right now.

#pragma once

#include <cstdint>

namespace lab {

// Under a sanitizer this is a count of our own, kept by the allocator's hooks: the sanitizer's own
// total can miss a large block's free when a thread ends at the same moment, and the block then
// seems kept for ever. ThreadSanitizer's hooks miss two things, which nothing measured here uses:
// the making of a block by posix_memalign, aligned_alloc, memalign or valloc (its free is still
// taken off), and the free of the thread_local storage of a library opened with dlopen, which stays
// in the count after its thread has ended. Elsewhere it is the C library's count, which takes in
// what its per-thread caches hold (see GLIBC_TUNABLES in CMakeLists.txt).
int64_t HeapInUse();

}  // namespace lab
