// The shape of the encoders and decoders that write into a caller's buffer.
//
// Such a function writes as much as fits whole, never half an escape sequence, ends it with a NUL
// and returns the length before that. Into an empty buffer it writes nothing.

#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace base {

using TextTransform = size_t (*)(std::span<char> buffer, std::string_view source);

// Runs `transform` with room for `max_length` characters.
template <typename Transform>
std::string TransformString(size_t max_length, std::string_view source, Transform transform) {
  std::string result(max_length + 1, '\0');
  result.resize(transform(std::span<char>(result), source));
  return result;
}

// For a transform that answers a null buffer with the size that it needs.
inline std::string TransformStringSized(std::string_view source, TextTransform transform) {
  const size_t size = transform({}, source);
  return size == 0 ? std::string() : TransformString(size - 1, source, transform);
}

// Keeps that contract for the function that fills `buffer`.
class BoundedWriter {
 public:
  explicit BoundedWriter(std::span<char> buffer) : buffer_(buffer) {}

  // False, with nothing written, when the piece and a terminator do not fit.
  bool Append(std::string_view piece) {
    if (piece.size() >= buffer_.size() - length_) return false;
    length_ += piece.copy(buffer_.data() + length_, piece.size());
    return true;
  }
  bool Append(char c) { return Append(std::string_view(&c, 1)); }

  size_t Finish() {
    if (!buffer_.empty()) buffer_[length_] = '\0';
    return length_;
  }

 private:
  const std::span<char> buffer_;
  size_t length_ = 0;
};

}  // namespace base
