// Escaping for URLs, file names and markup. The buffer forms follow base/text/transform.h.

#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "base/text/transform.h"

namespace base {

// Percent-encodes the ASCII characters that are unsafe in a URL: "a b/c" becomes "a%20b%2fc".
// Both answer a null buffer with the size to allocate, and so suit TransformStringSized.
size_t UrlEncodeBuffer(std::span<char> buffer, std::string_view source);
size_t UrlDecodeBuffer(std::span<char> buffer, std::string_view source);

// The encoding of web forms: "a b/c" becomes "a+b%2Fc". A stray '%' decodes as '?'.
std::string UrlEncode(std::string_view text);
std::string UrlDecode(std::string_view text);

// Puts `escape` before itself and before each illegal character.
size_t PrefixEscape(std::span<char> buffer, std::string_view source, std::string_view illegal,
                    char escape);
size_t PrefixUnescape(std::span<char> buffer, std::string_view source, char escape);

// Writes `escape` and each illegal character as `escape` and two hexadecimal digits.
size_t Escape(std::span<char> buffer, std::string_view source, std::string_view illegal,
              char escape);
size_t Unescape(std::span<char> buffer, std::string_view source, char escape);
std::string Escape(std::string_view source, std::string_view illegal, char escape);
std::string Unescape(std::string_view source, char escape);

// The printable characters that no file name may hold on Windows.
constexpr std::string_view FilenameIllegalChars() { return "\\/:*?\"<>|"; }
// '_' for those and for control characters.
char SafeFilenameChar(char c);

// Markup characters become entities, and everything beyond ASCII a numeric reference.
size_t HtmlEncode(std::span<char> buffer, std::string_view source);
// Stops at the first ampersand that starts nothing known.
size_t XmlDecode(std::span<char> buffer, std::string_view source);
inline size_t HtmlDecode(std::span<char> buffer, std::string_view source) {
  return XmlDecode(buffer, source);
}

}  // namespace base
