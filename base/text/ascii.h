// Everyday work on 8-bit text. Only ASCII has case or is white space here, whatever the locale.

#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace base {

inline constexpr std::string_view kAsciiWhitespace = " \t\n\v\f\r";

constexpr bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }
constexpr bool IsAsciiUpper(char c) { return c >= 'A' && c <= 'Z'; }
constexpr bool IsAsciiLower(char c) { return c >= 'a' && c <= 'z'; }
constexpr bool IsAsciiAlpha(char c) { return IsAsciiUpper(c) || IsAsciiLower(c); }
constexpr bool IsAsciiAlphanumeric(char c) { return IsAsciiAlpha(c) || IsAsciiDigit(c); }
constexpr bool IsAsciiSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

constexpr char ToLowerAscii(char c) {
  return IsAsciiUpper(c) ? static_cast<char>(c - 'A' + 'a') : c;
}
std::string ToLowerAscii(std::string_view text);

// Negative, 0 or positive, as strcmp on the lower-cased texts.
int CompareIgnoreCase(std::string_view a, std::string_view b);
bool EqualsIgnoreCase(std::string_view a, std::string_view b);
bool StartsWithIgnoreCase(std::string_view text, std::string_view prefix);
bool EndsWithIgnoreCase(std::string_view text, std::string_view suffix);

// For the keys of a map or set.
struct LessIgnoreCase {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const {
    return CompareIgnoreCase(a, b) < 0;
  }
};

// The results point into `text`.
std::string_view TrimLeft(std::string_view text, std::string_view characters = kAsciiWhitespace);
std::string_view TrimRight(std::string_view text, std::string_view characters = kAsciiWhitespace);
std::string_view Trim(std::string_view text, std::string_view characters = kAsciiWhitespace);

// Cuts at each of the `delimiters`. Empty pieces are kept, except a last one.
std::vector<std::string> SplitString(std::string_view text, std::string_view delimiters);
// Appends to `pieces`.
void SplitString(std::string_view text, std::string_view delimiters,
                 std::vector<std::string>* pieces);

// Like snprintf, but returns the length of what fitted.
[[gnu::format(printf, 2, 3)]] size_t FormatBounded(std::span<char> buffer, const char* format, ...);
// Likewise, cut at 4095 characters.
[[gnu::format(printf, 1, 2)]] std::string StringPrintf(const char* format, ...);

}  // namespace base
