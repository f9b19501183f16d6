#include "base/net/byte_buffer.h"

#include <algorithm>

namespace base {
namespace {

constexpr size_t kInitialCapacity = 4096;

}  // namespace

ByteBuffer::ByteBuffer() : bytes_(kInitialCapacity) {}

ByteBuffer::ByteBuffer(const void* bytes, size_t size)
    : bytes_(static_cast<const char*>(bytes), static_cast<const char*>(bytes) + size), end_(size) {}

template <typename Integer>
bool ByteBuffer::ReadInteger(Integer* value) {
  uint8_t bytes[sizeof(Integer)];
  if (!ReadBytes(bytes, sizeof(bytes))) return false;
  *value = 0;
  for (const uint8_t byte : bytes) *value = static_cast<Integer>(*value << 8 | byte);
  return true;
}

bool ByteBuffer::ReadUInt8(uint8_t* value) { return ReadInteger(value); }
bool ByteBuffer::ReadUInt16(uint16_t* value) { return ReadInteger(value); }
bool ByteBuffer::ReadUInt32(uint32_t* value) { return ReadInteger(value); }

bool ByteBuffer::ReadBytes(void* bytes, size_t size) {
  if (size > Length()) return false;
  std::copy_n(Data(), size, static_cast<char*>(bytes));
  start_ += size;
  return true;
}

bool ByteBuffer::ReadString(std::string* text, size_t size) {
  if (size > Length()) return false;
  text->append(Data(), size);
  start_ += size;
  return true;
}

template <typename Integer>
void ByteBuffer::WriteInteger(Integer value) {
  uint8_t bytes[sizeof(Integer)];
  size_t shift = 8 * sizeof(bytes);
  for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(value >> (shift -= 8));
  WriteBytes(bytes, sizeof(bytes));
}

void ByteBuffer::WriteUInt8(uint8_t value) { WriteInteger(value); }
void ByteBuffer::WriteUInt16(uint16_t value) { WriteInteger(value); }
void ByteBuffer::WriteUInt32(uint32_t value) { WriteInteger(value); }

void ByteBuffer::WriteBytes(const void* bytes, size_t size) {
  if (Length() + size > Capacity()) Resize(Length() + size);
  std::copy_n(static_cast<const char*>(bytes), size, bytes_.data() + end_);
  end_ += size;
}

void ByteBuffer::Resize(size_t size) {
  const size_t capacity = bytes_.size();
  std::vector<char> resized(size > capacity ? std::max(size, capacity + capacity / 2) : size);
  const size_t kept = std::min(Length(), resized.size());
  std::copy_n(Data(), kept, resized.data());
  bytes_.swap(resized);
  start_ = 0;
  end_ = kept;
}

void ByteBuffer::Shift(size_t count) {
  if (count > Length()) return;
  const size_t dropped = start_ + count;
  if (dropped > 0) std::copy(bytes_.data() + dropped, bytes_.data() + end_, bytes_.data());
  start_ = 0;
  end_ -= dropped;
}

}  // namespace base
