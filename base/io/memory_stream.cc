/*
 * Implements a byte buffer that grows on demand and a stream over a borrowed string. The buffer
 * keeps position_ <= size_ <= capacity_, and its reads and writes rely on that order. The string's
 * position serves reading only, since its writes go to the end. Growth that fails is returned as a
 * result and leaves the contents as they were.
 */
#include "base/io/memory_stream.h"

#include <algorithm>
#include <cerrno>
#include <limits>
#include <new>

namespace base {
namespace {

constexpr size_t kBlockGranularity = 256;
constexpr uint64_t kMaxBlockSize = std::numeric_limits<ptrdiff_t>::max();

}  // namespace

StreamResult MemoryStream::Read(void* buffer, size_t size, size_t* count, int* error) {
  if (position_ == size_) {
    if (error) *error = kStreamRefused;
    return StreamResult::kEndOfStream;
  }
  const size_t moved = data().copy(static_cast<char*>(buffer), size, position_);
  position_ += moved;
  return Moved(moved, count);
}

StreamResult MemoryStream::Write(const void* data, size_t size, size_t* count, int* error) {
  if (size > capacity_ - position_) {
    // Grows to the next multiple of 256 or to twice the capacity, whichever is more: 300 bytes
    // into an empty stream give 512. The sum can wrap for a huge size, but the test below then
    // refuses before using it.
    const uint64_t rounded = ((position_ + size) / kBlockGranularity + 1) * kBlockGranularity;
    if (size > kMaxBlockSize - position_ ||
        !ReserveSize(std::max(rounded, uint64_t{capacity_} * 2))) {
      if (count) *count = 0;
      return Failed(ENOMEM, error);
    }
  }
  std::copy_n(static_cast<const char*>(data), size, block_.get() + position_);
  position_ += size;
  size_ = std::max(size_, position_);
  if (error) *error = 0;
  return Moved(size, count);
}

bool MemoryStream::ReserveSize(uint64_t size) {
  if (size <= capacity_) return true;
  if (size > kMaxBlockSize) return false;
  // A peer may have announced the size, so failing is an answer and not an exception.
  std::unique_ptr<char[]> block(new (std::nothrow) char[static_cast<size_t>(size)]);
  if (!block) return false;
  std::copy_n(block_.get(), size_, block.get());
  block_ = std::move(block);
  capacity_ = static_cast<size_t>(size);
  return true;
}

bool MemoryStream::SetPosition(uint64_t position) {
  // The end itself is allowed. A place past it would let the unsigned subtraction in Write wrap.
  if (position > size_) return false;
  position_ = static_cast<size_t>(position);
  return true;
}

void MemoryStream::SetData(const void* data, size_t size) {
  // Copied before the old block is released, so `data` may point into this stream.
  auto block = std::make_unique<char[]>(size);
  std::copy_n(static_cast<const char*>(data), size, block.get());
  block_ = std::move(block);
  capacity_ = size_ = size;
  position_ = std::min(position_, size);
}

StreamResult StringStream::Read(void* buffer, size_t size, size_t* count, int* /*error*/) {
  // The string's owner may have shortened it since the last read, hence >= and not ==.
  if (size == 0 || position_ >= text_.size()) return StreamResult::kEndOfStream;
  const size_t moved = text_.copy(static_cast<char*>(buffer), size, position_);
  position_ += moved;
  return Moved(moved, count);
}

StreamResult StringStream::Write(const void* data, size_t size, size_t* count, int* error) {
  if (!writable_) return Failed(kStreamRefused, error);
  if (!ReserveSize(uint64_t{text_.size()} + size)) return Failed(ENOMEM, error);
  writable_->append(static_cast<const char*>(data), size);
  return Moved(size, count);
}

bool StringStream::ReserveSize(uint64_t size) {
  // Beyond max_size, reserve would throw length_error, which the handler below does not catch.
  if (!writable_ || size > writable_->max_size()) return false;
  try {
    writable_->reserve(static_cast<size_t>(size));
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

bool StringStream::Rewind() {
  position_ = 0;
  return true;
}

}  // namespace base
