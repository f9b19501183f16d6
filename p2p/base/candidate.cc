#include "p2p/base/candidate.h"

#include <charconv>
#include <iterator>

namespace p2p {

std::string FormatPreference(double preference) {
  constexpr int kSignificantDigits = 6;
  char text[16];
  const std::to_chars_result result = std::to_chars(text, std::end(text), preference,
                                                    std::chars_format::general, kSignificantDigits);
  return {text, result.ptr};
}

}  // namespace p2p
