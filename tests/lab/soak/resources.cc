#include "tests/lab/soak/resources.h"

#include <malloc.h>

#include <filesystem>
#include <iostream>
#include <iterator>
#include <string>

// Null unless a sanitizer has replaced the allocator.
extern "C" [[gnu::weak]] size_t __sanitizer_get_current_allocated_bytes();

namespace lab {
namespace {

int CountEntries(const char* folder) {
  return static_cast<int>(std::distance(std::filesystem::directory_iterator(folder), {}));
}

size_t HeapBytes() {
  if (__sanitizer_get_current_allocated_bytes) return __sanitizer_get_current_allocated_bytes();
  const struct mallinfo2 heap = mallinfo2();
  return heap.uordblks + heap.hblkhd;
}

}  // namespace

Resources Resources::Now() {
  return {CountEntries("/proc/self/task"), CountEntries("/proc/self/fd"),
          static_cast<int64_t>(HeapBytes())};
}

std::ostream& operator<<(std::ostream& out, const Resources& resources) {
  return out << resources.threads << " threads, " << resources.descriptors << " descriptors, "
             << resources.heap_bytes << " bytes";
}

std::istream& operator>>(std::istream& in, Resources& resources) {
  std::string unit;
  return in >> resources.threads >> unit >> resources.descriptors >> unit >> resources.heap_bytes;
}

}  // namespace lab
