#include "base/text/escape.h"

#include <optional>

#include "base/text/ascii.h"
#include "base/text/hex.h"
#include "base/text/number.h"
#include "base/text/utf.h"

namespace base {
namespace {

// The escape character and two digits.
constexpr size_t kEscapeLength = 3;
constexpr std::string_view kUnsafeInUrl = " \"@#$%&+,/:;<=>?[\\]^`{|}\x7f";
constexpr std::string_view kSafeInForm = "-_.!~*'()";

struct Entity {
  char character;
  std::string_view read;
  std::string_view written;
};

constexpr Entity kEntities[] = {
    {'<', "&lt;", "&lt;"},     {'>', "&gt;", "&gt;"},     {'&', "&amp;", "&amp;"},
    {'"', "&quot;", "&quot;"}, {'\'', "&apos;", "&#39;"},  // Older HTML lacks the name.
};

bool IsIn(std::string_view characters, char c) {
  return characters.find(c) != std::string_view::npos;
}

bool IsControl(char c) { return static_cast<unsigned char>(c) < ' '; }

template <typename Predicate>
size_t EscapeIf(std::span<char> buffer, std::string_view source, char escape, Predicate is_unsafe) {
  BoundedWriter out(buffer);
  for (const char c : source) {
    const auto byte = static_cast<unsigned char>(c);
    const char sequence[] = {escape, HexEncodeNibble(byte >> 4), HexEncodeNibble(byte & 15)};
    if (!(is_unsafe(c) ? out.Append({sequence, kEscapeLength}) : out.Append(c))) break;
  }
  return out.Finish();
}

size_t UnescapeHex(std::span<char> buffer, std::string_view source, char escape, char plus) {
  BoundedWriter out(buffer);
  for (size_t i = 0; i < source.size(); ++i) {
    char c = source[i];
    if (c == escape && source.size() - i >= kEscapeLength) {
      c = HexDecodeByte(source[i + 1], source[i + 2]);
      i += 2;
    } else if (c == '+') {
      c = plus;
    }
    if (!out.Append(c)) break;
  }
  return out.Finish();
}

// These three handle the start of `source` and return how much of it they used; 0 ends the text.

size_t EncodeHtmlCharacter(std::string_view source, BoundedWriter& out) {
  for (const Entity& entity : kEntities) {
    if (source[0] == entity.character) return out.Append(entity.written) ? 1 : 0;
  }
  char32_t code_point = static_cast<unsigned char>(source[0]);
  if (code_point < 0x80) return out.Append(source[0]) ? 1 : 0;
  const size_t length = Utf8Decode(source, &code_point);
  if (!out.Append("&#" + std::to_string(code_point) + ';')) return 0;
  return length == 0 ? 1 : length;
}

size_t DecodeNumericReference(std::string_view source, BoundedWriter& out) {
  const size_t end = source.find(';');
  if (end == std::string_view::npos) return 0;
  const std::string_view number = source.substr(2, end - 2);
  const std::optional<uint32_t> code_point = number.starts_with('x')
                                                 ? ParseNumber<uint32_t>(number.substr(1), 16)
                                                 : ParseNumber<uint32_t>(number);
  char bytes[4];
  const size_t length = code_point ? Utf8Encode(bytes, *code_point) : 0;
  return length > 0 && out.Append({bytes, length}) ? end + 1 : 0;
}

size_t DecodeXmlCharacter(std::string_view source, BoundedWriter& out) {
  if (source[0] != '&') return out.Append(source[0]) ? 1 : 0;
  if (source.starts_with("&#")) return DecodeNumericReference(source, out);
  for (const Entity& entity : kEntities) {
    if (source.starts_with(entity.read)) {
      return out.Append(entity.character) ? entity.read.size() : 0;
    }
  }
  return 0;
}

size_t TransformBySteps(std::span<char> buffer, std::string_view source,
                        size_t (*step)(std::string_view, BoundedWriter&)) {
  BoundedWriter out(buffer);
  while (!source.empty()) {
    const size_t used = step(source, out);
    if (used == 0) break;
    source.remove_prefix(used);
  }
  return out.Finish();
}

}  // namespace

size_t UrlEncodeBuffer(std::span<char> buffer, std::string_view source) {
  if (!buffer.data()) return source.size() * kEscapeLength + 1;
  return EscapeIf(buffer, source, '%',
                  [](char c) { return IsControl(c) || IsIn(kUnsafeInUrl, c); });
}

size_t UrlDecodeBuffer(std::span<char> buffer, std::string_view source) {
  if (!buffer.data()) return source.size() + 1;
  return UnescapeHex(buffer, source, '%', ' ');
}

std::string UrlEncode(std::string_view text) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  std::string encoded;
  for (const char c : text) {
    if (c == ' ') {
      encoded += '+';
    } else if (IsAsciiAlphanumeric(c) || IsIn(kSafeInForm, c)) {
      encoded += c;
    } else {
      const auto byte = static_cast<unsigned char>(c);
      encoded += {'%', kDigits[byte >> 4], kDigits[byte & 15]};
    }
  }
  return encoded;
}

std::string UrlDecode(std::string_view text) {
  std::string decoded;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      decoded += text[i] == '+' ? ' ' : text[i];
    } else if (i + 2 < text.size() && IsHexDigit(text[i + 1]) && IsHexDigit(text[i + 2])) {
      decoded += HexDecodeByte(text[i + 1], text[i + 2]);
      i += 2;
    } else {
      decoded += '?';
    }
  }
  return decoded;
}

size_t PrefixEscape(std::span<char> buffer, std::string_view source, std::string_view illegal,
                    char escape) {
  BoundedWriter out(buffer);
  for (const char c : source) {
    const char pair[] = {escape, c};
    if (!(c == escape || IsIn(illegal, c) ? out.Append({pair, sizeof pair}) : out.Append(c))) break;
  }
  return out.Finish();
}

size_t PrefixUnescape(std::span<char> buffer, std::string_view source, char escape) {
  BoundedWriter out(buffer);
  for (size_t i = 0; i < source.size(); ++i) {
    if (source[i] == escape && i + 1 < source.size()) ++i;
    if (!out.Append(source[i])) break;
  }
  return out.Finish();
}

size_t Escape(std::span<char> buffer, std::string_view source, std::string_view illegal,
              char escape) {
  return EscapeIf(buffer, source, escape, [&](char c) { return c == escape || IsIn(illegal, c); });
}

size_t Unescape(std::span<char> buffer, std::string_view source, char escape) {
  return UnescapeHex(buffer, source, escape, '+');
}

std::string Escape(std::string_view source, std::string_view illegal, char escape) {
  return TransformString(source.size() * kEscapeLength, source, [&](auto buffer, auto text) {
    return Escape(buffer, text, illegal, escape);
  });
}

std::string Unescape(std::string_view source, char escape) {
  return TransformString(source.size(), source,
                         [&](auto buffer, auto text) { return Unescape(buffer, text, escape); });
}

char SafeFilenameChar(char c) { return IsControl(c) || IsIn(FilenameIllegalChars(), c) ? '_' : c; }

size_t HtmlEncode(std::span<char> buffer, std::string_view source) {
  return TransformBySteps(buffer, source, EncodeHtmlCharacter);
}

size_t XmlDecode(std::span<char> buffer, std::string_view source) {
  return TransformBySteps(buffer, source, DecodeXmlCharacter);
}

}  // namespace base
