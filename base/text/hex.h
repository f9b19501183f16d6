// Bytes as lower-case hexadecimal digits. The buffer forms follow base/text/transform.h.

#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/text/ascii.h"

namespace base {

constexpr bool IsHexDigit(char c) {
  return IsAsciiDigit(c) || (ToLowerAscii(c) >= 'a' && ToLowerAscii(c) <= 'f');
}

// '!' for a value above 15.
constexpr char HexEncodeNibble(unsigned value) {
  return value < 16 ? "0123456789abcdef"[value] : '!';
}

// Does not check that `c` is a digit.
constexpr uint8_t HexDecodeDigit(char c) {
  return static_cast<uint8_t>(c <= '9' ? c - '0' : ToLowerAscii(c) - 'a' + 10);
}
constexpr char HexDecodeByte(char high, char low) {
  return static_cast<char>(HexDecodeDigit(high) << 4 | HexDecodeDigit(low));
}

size_t HexEncode(std::span<char> buffer, std::string_view source);
std::string HexEncode(std::string_view source);

// As lenient as HexDecodeDigit. An odd last digit is ignored.
size_t HexDecode(std::span<char> buffer, std::string_view source);
std::string HexDecode(std::string_view source);

}  // namespace base
