#include "base/text/utf.h"

#include <algorithm>
#include <bit>
#include <optional>

namespace base {
namespace {

constexpr size_t kMaxSequence = 4;
constexpr char32_t kReplacement = 0xFFFD;
constexpr char32_t kHighSurrogates = 0xD800;
constexpr char32_t kLowSurrogates = 0xDC00;
constexpr char32_t kSurrogatesEnd = 0xE000;
constexpr char32_t kSecondPlane = 0x10000;
constexpr char32_t kLastCodePoint = 0x10FFFF;

struct CodeRange {
  char32_t first;
  char32_t last;
};

// The C0 and C1 controls with DEL, Unicode's line and paragraph separators, and its bidirectional
// controls (the marks, the embeddings and overrides with their end, and the isolates), after which
// a viewer shows the text in another order than it was written.
constexpr CodeRange kControls[] = {
    {0x0000, 0x001F}, {0x007F, 0x009F}, {0x061C, 0x061C},
    {0x200E, 0x200F}, {0x2028, 0x202E}, {0x2066, 0x2069},
};

// The length of the shortest sequence for the code point; 0 when there is none.
size_t SequenceLength(char32_t code_point) {
  if (code_point < 0x80) return 1;
  if (code_point < 0x800) return 2;
  if (code_point < kSecondPlane) return 3;
  return code_point < 0x200000 ? kMaxSequence : 0;
}

bool IsSurrogate(char32_t c) { return c >= kHighSurrogates && c < kSurrogatesEnd; }
bool IsLowSurrogate(char32_t c) { return c >= kLowSurrogates && c < kSurrogatesEnd; }

// Takes one character off `text`, or else one byte of what is none.
std::optional<char32_t> TakeCharacter(std::string_view& text) {
  char32_t c = 0;
  const size_t length = Utf8Decode(text, &c);
  const bool valid = length == SequenceLength(c) && c <= kLastCodePoint && !IsSurrogate(c);
  text.remove_prefix(valid ? length : 1);
  return valid ? std::optional(c) : std::nullopt;
}

char32_t TakeCharacter(std::u16string_view& text) {
  const char32_t first = text[0];
  text.remove_prefix(1);
  if (!IsSurrogate(first)) return first;
  if (IsLowSurrogate(first) || text.empty() || !IsLowSurrogate(text[0])) return kReplacement;
  const char32_t second = text[0];
  text.remove_prefix(1);
  return kSecondPlane + ((first - kHighSurrogates) << 10) + (second - kLowSurrogates);
}

}  // namespace

size_t Utf8Decode(std::string_view source, char32_t* code_point) {
  if (source.empty()) return 0;
  const auto first = static_cast<unsigned char>(source[0]);
  const size_t length = std::countl_one(first);
  if (length == 1 || length > std::min(kMaxSequence, source.size())) return 0;

  char32_t value = first & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) {
    if ((source[i] & 0xC0) != 0x80) return 0;
    value = value << 6 | (source[i] & 0x3F);
  }
  *code_point = value;
  return std::max<size_t>(length, 1);
}

size_t Utf8Encode(std::span<char> buffer, char32_t code_point) {
  constexpr unsigned char kFirstByteMarks[] = {0x00, 0xC0, 0xE0, 0xF0};
  const size_t length = SequenceLength(code_point);
  if (length == 0 || length > buffer.size()) return 0;
  for (size_t i = length - 1; i > 0; --i) {
    buffer[i] = static_cast<char>(0x80 | (code_point & 0x3F));
    code_point >>= 6;
  }
  buffer[0] = static_cast<char>(kFirstByteMarks[length - 1] | code_point);
  return length;
}

std::u16string ToUtf16(std::string_view text) {
  std::u16string result;
  result.reserve(text.size());
  while (!text.empty()) {
    const char32_t c = TakeCharacter(text).value_or(kReplacement);
    if (c < kSecondPlane) {
      result += static_cast<char16_t>(c);
      continue;
    }
    result += static_cast<char16_t>(kHighSurrogates + ((c - kSecondPlane) >> 10));
    result += static_cast<char16_t>(kLowSurrogates + (c & 0x3FF));
  }
  return result;
}

std::string ToUtf8(std::u16string_view text) {
  std::string result;
  result.reserve(text.size());
  while (!text.empty()) {
    char bytes[kMaxSequence];
    result.append(bytes, Utf8Encode(bytes, TakeCharacter(text)));
  }
  return result;
}

bool IsValidUtf8(std::string_view text) {
  while (!text.empty()) {
    if (!TakeCharacter(text)) return false;
  }
  return true;
}

bool IsControlCharacter(char32_t c) {
  if (c >= ' ' && c < 0x7F) return false;
  return std::any_of(std::begin(kControls), std::end(kControls),
                     [c](const CodeRange& range) { return c >= range.first && c <= range.last; });
}

}  // namespace base
