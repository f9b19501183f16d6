// What this process holds right now.

#pragma once

#include <cstdint>
#include <iosfwd>

namespace lab {

struct Resources {
  static Resources Now();

  int threads = 0;
  int descriptors = 0;
  int64_t heap_bytes = 0;  // In use, whatever the allocator keeps in reserve.
};

std::ostream& operator<<(std::ostream& out, const Resources& resources);
std::istream& operator>>(std::istream& in, Resources& resources);

}  // namespace lab
