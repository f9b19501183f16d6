#include "base/text/base64.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace base {
namespace {

constexpr uint8_t kInvalid = 0xFF;

constexpr std::array<uint8_t, 256> kValues = [] {
  std::array<uint8_t, 256> values{};
  values.fill(kInvalid);
  for (size_t i = 0; i < Base64::kAlphabet.size(); ++i) {
    values[static_cast<uint8_t>(Base64::kAlphabet[i])] = static_cast<uint8_t>(i);
  }
  return values;
}();

uint8_t ValueOf(char c) { return kValues[static_cast<uint8_t>(c)]; }

}  // namespace

std::string Base64::Encode(std::string_view data) {
  return EncodeFromArray(data.data(), data.size());
}

std::string Base64::EncodeFromArray(const void* data, size_t size) {
  const auto* const bytes = static_cast<const uint8_t*>(data);
  std::string text;
  text.reserve((size + 2) / 3 * 4);
  for (size_t start = 0; start < size; start += 3) {
    const size_t present = std::min<size_t>(size - start, 3);
    uint32_t group = 0;
    for (size_t i = 0; i < 3; ++i) group = group << 8 | (i < present ? bytes[start + i] : 0);
    for (size_t i = 0; i < 4; ++i) {
      text += i <= present ? kAlphabet[group >> (18 - 6 * i) & 63] : '=';
    }
  }
  return text;
}

std::string Base64::Decode(std::string_view text) {
  std::string data;
  data.reserve(text.size() / 4 * 3 + 2);
  uint32_t bits = 0;
  int place = 0;  // Within the group of four.
  for (const char c : text) {
    if (c == '=' && place >= 2) break;
    const uint8_t value = ValueOf(c);
    if (value == kInvalid) continue;
    bits = bits << 6 | value;
    if (place > 0) data += static_cast<char>(bits >> (6 - 2 * place));
    place = (place + 1) % 4;
  }
  return data;
}

bool IsBase64Char(char c) { return ValueOf(c) != kInvalid; }

bool IsBase64Encoded(std::string_view text) {
  return std::all_of(text.begin(), text.end(), IsBase64Char);
}

}  // namespace base
