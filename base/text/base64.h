// Base64 as in RFC 4648: padded, and without line breaks.

#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace base {

class Base64 {
 public:
  static constexpr std::string_view kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

  Base64() = delete;

  static std::string Encode(std::string_view data);
  static std::string EncodeFromArray(const void* data, size_t size);
  // Skips what is not in the alphabet, and stops at the padding.
  static std::string Decode(std::string_view text);
};

// The padding character does not count.
bool IsBase64Char(char c);
bool IsBase64Encoded(std::string_view text);

}  // namespace base
