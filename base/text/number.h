// Reads integers from text, independent of the locale and without overflow.

#pragma once

#include <charconv>
#include <concepts>
#include <limits>
#include <optional>
#include <string_view>

#include "base/text/ascii.h"

namespace base {

// The whole text must be the number (digits, after a '-' for a signed type), and it must fit.
template <std::integral T>
std::optional<T> ParseNumber(std::string_view text, int radix = 10) {
  T value = 0;
  const char* const end = text.data() + text.size();
  const std::from_chars_result result = std::from_chars(text.data(), end, value, radix);
  if (result.ec != std::errc() || result.ptr != end) return std::nullopt;
  return value;
}

// As atoi: skips white space, takes a sign and as many digits as there are, and gives 0 without
// any. A number that does not fit gives the nearest one that does.
template <std::integral T = int>
T ParseLeadingNumber(std::string_view text, int radix = 10) {
  text = TrimLeft(text);
  if (text.starts_with('+') && !text.starts_with("+-")) text.remove_prefix(1);
  T value = 0;
  const std::errc error = std::from_chars(text.data(), text.data() + text.size(), value, radix).ec;
  if (error != std::errc::result_out_of_range) return value;
  return text.starts_with('-') ? std::numeric_limits<T>::min() : std::numeric_limits<T>::max();
}

}  // namespace base
