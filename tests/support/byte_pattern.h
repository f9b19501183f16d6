// An endless stream of known bytes, so that a transfer of any size can be checked without a copy.

#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <string_view>

namespace test {

// A prime, so that no buffer's size hides a misplaced byte.
inline constexpr size_t kPatternPeriod = 65'521;

// At most kPatternPeriod of the bytes from `offset` on.
inline std::string_view BytePattern(uint64_t offset, uint64_t size) {
  static const std::string twice = [] {
    std::minstd_rand random;
    std::string period(kPatternPeriod, '\0');
    for (char& byte : period) byte = static_cast<char>(random() >> 8);
    return period + period;
  }();
  return {twice.data() + offset % kPatternPeriod,
          size < kPatternPeriod ? static_cast<size_t>(size) : kPatternPeriod};
}

}  // namespace test
