#include "base/text/hex.h"

#include "base/text/transform.h"

namespace base {

size_t HexEncode(std::span<char> buffer, std::string_view source) {
  BoundedWriter out(buffer);
  for (const unsigned char byte : source) {
    const char digits[] = {HexEncodeNibble(byte >> 4), HexEncodeNibble(byte & 15)};
    if (!out.Append({digits, sizeof digits})) break;
  }
  return out.Finish();
}

std::string HexEncode(std::string_view source) {
  return TransformString(source.size() * 2, source,
                         [](auto buffer, auto text) { return HexEncode(buffer, text); });
}

size_t HexDecode(std::span<char> buffer, std::string_view source) {
  BoundedWriter out(buffer);
  while (source.size() >= 2 && out.Append(HexDecodeByte(source[0], source[1]))) {
    source.remove_prefix(2);
  }
  return out.Finish();
}

std::string HexDecode(std::string_view source) {
  return TransformString(source.size() / 2, source,
                         [](auto buffer, auto text) { return HexDecode(buffer, text); });
}

}  // namespace base
