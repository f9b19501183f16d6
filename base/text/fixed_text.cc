#include "base/text/fixed_text.h"

namespace base {
namespace {

constexpr size_t kMaxContinuationBytes = 3;

bool IsContinuation(char byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

std::string_view CutText(std::string_view text, size_t size) {
  if (text.size() <= size) return text;
  size_t end = size;
  while (end > 0 && size - end < kMaxContinuationBytes && IsContinuation(text[end])) --end;
  return text.substr(0, end);
}

size_t WriteField(std::span<char> field, std::string_view text) {
  if (field.empty()) return 0;
  const size_t length = CutText(text, field.size() - 1).copy(field.data(), field.size());
  field[length] = '\0';
  return length;
}

std::string_view ReadField(std::span<const char> field) {
  const std::string_view whole(field.data(), field.size());
  return whole.substr(0, whole.find('\0'));
}

}  // namespace base
