// A growable run of bytes with a read position, in which wire formats are built and parsed. A plain
// value. Integers are big-endian. A read that finds too little returns false and consumes nothing.

#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace base {

class ByteBuffer {
 public:
  ByteBuffer();
  // Both copy the bytes.
  ByteBuffer(const void* bytes, size_t size);
  explicit ByteBuffer(std::string_view bytes) : ByteBuffer(bytes.data(), bytes.size()) {}

  // The unread bytes.
  const char* Data() const { return bytes_.data() + start_; }
  size_t Length() const { return end_ - start_; }
  std::string_view View() const { return {Data(), Length()}; }
  // The room from the first unread byte on.
  size_t Capacity() const { return bytes_.size() - start_; }

  bool ReadUInt8(uint8_t* value);
  bool ReadUInt16(uint16_t* value);
  bool ReadUInt32(uint32_t* value);
  bool ReadBytes(void* bytes, size_t size);
  // Appends to `text`.
  bool ReadString(std::string* text, size_t size);

  void WriteUInt8(uint8_t value);
  void WriteUInt16(uint16_t value);
  void WriteUInt32(uint32_t value);
  void WriteBytes(const void* bytes, size_t size);
  void WriteString(std::string_view text) { WriteBytes(text.data(), text.size()); }

  // Keeps as many unread bytes as fit. Growth is by at least a half.
  void Resize(size_t size);
  // Drops the first `count` unread bytes; does nothing when there are fewer.
  void Shift(size_t count);
  void Reset() { start_ = end_ = 0; }

 private:
  template <typename Integer>
  bool ReadInteger(Integer* value);
  template <typename Integer>
  void WriteInteger(Integer value);

  std::vector<char> bytes_;
  size_t start_ = 0;
  size_t end_ = 0;
};

}  // namespace base
