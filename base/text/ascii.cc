#include "base/text/ascii.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

namespace base {

std::string ToLowerAscii(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = ToLowerAscii(c);
  return lower;
}

int CompareIgnoreCase(std::string_view a, std::string_view b) {
  const size_t common = std::min(a.size(), b.size());
  for (size_t i = 0; i < common; ++i) {
    const int difference = static_cast<unsigned char>(ToLowerAscii(a[i])) -
                           static_cast<unsigned char>(ToLowerAscii(b[i]));
    if (difference != 0) return difference;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && CompareIgnoreCase(a, b) == 0;
}

bool StartsWithIgnoreCase(std::string_view text, std::string_view prefix) {
  return EqualsIgnoreCase(text.substr(0, prefix.size()), prefix);
}

bool EndsWithIgnoreCase(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() &&
         EqualsIgnoreCase(text.substr(text.size() - suffix.size()), suffix);
}

std::string_view TrimLeft(std::string_view text, std::string_view characters) {
  return text.substr(std::min(text.find_first_not_of(characters), text.size()));
}

std::string_view TrimRight(std::string_view text, std::string_view characters) {
  const size_t last = text.find_last_not_of(characters);
  return text.substr(0, last == std::string_view::npos ? 0 : last + 1);
}

std::string_view Trim(std::string_view text, std::string_view characters) {
  return TrimLeft(TrimRight(text, characters), characters);
}

std::vector<std::string> SplitString(std::string_view text, std::string_view delimiters) {
  std::vector<std::string> pieces;
  SplitString(text, delimiters, &pieces);
  return pieces;
}

void SplitString(std::string_view text, std::string_view delimiters,
                 std::vector<std::string>* pieces) {
  while (!text.empty()) {
    const size_t end = text.find_first_of(delimiters);
    pieces->emplace_back(text.substr(0, end));
    if (end == std::string_view::npos) return;
    text.remove_prefix(end + 1);
  }
}

size_t FormatBounded(std::span<char> buffer, const char* format, ...) {
  if (buffer.empty()) return 0;
  va_list arguments;
  va_start(arguments, format);
  const int wanted = std::vsnprintf(buffer.data(), buffer.size(), format, arguments);
  va_end(arguments);
  const size_t length = std::min<size_t>(std::max(wanted, 0), buffer.size() - 1);
  buffer[length] = '\0';
  return length;
}

std::string StringPrintf(const char* format, ...) {
  constexpr size_t kBufferSize = 4096;
  char buffer[kBufferSize] = {};
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(buffer, sizeof(buffer), format, arguments);
  va_end(arguments);
  return buffer;
}

}  // namespace base
