// Streams that stay in memory. They are always open and never block.

#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "base/io/stream.h"

namespace base {

// Owns its bytes. Reads and writes share one position, as in a file.
class MemoryStream : public StreamInterface {
 public:
  MemoryStream() = default;
  explicit MemoryStream(std::string_view data) { SetData(data.data(), data.size()); }
  MemoryStream(const void* data, size_t size) { SetData(data, size); }

  StreamState GetState() const override { return StreamState::kOpen; }
  StreamResult Read(void* buffer, size_t size, size_t* count, int* error) override;
  StreamResult Write(const void* data, size_t size, size_t* count, int* error) override;
  void Close() override {}
  std::optional<uint64_t> GetSize() override { return size_; }
  bool ReserveSize(uint64_t size) override;
  bool Rewind() override { return SetPosition(0); }

  bool SetPosition(uint64_t position);
  uint64_t GetPosition() const { return position_; }
  // Keeps the position, as far as the new data reaches.
  void SetData(const void* data, size_t size);

  std::string_view data() const { return {block_.get(), size_}; }
  size_t capacity() const { return capacity_; }

 private:
  std::unique_ptr<char[]> block_;
  size_t capacity_ = 0;
  size_t size_ = 0;
  size_t position_ = 0;
};

// Borrows a string: reads it from the start and, unless it is const, appends to it.
class StringStream : public StreamInterface {
 public:
  explicit StringStream(std::string& text) : text_(text), writable_(&text) {}
  explicit StringStream(const std::string& text) : text_(text) {}
  explicit StringStream(std::string&&) = delete;

  StreamState GetState() const override { return StreamState::kOpen; }
  StreamResult Read(void* buffer, size_t size, size_t* count, int* error) override;
  StreamResult Write(const void* data, size_t size, size_t* count, int* error) override;
  void Close() override {}
  std::optional<uint64_t> GetSize() override { return text_.size(); }
  bool ReserveSize(uint64_t size) override;
  bool Rewind() override;

 private:
  const std::string& text_;
  std::string* const writable_ = nullptr;
  size_t position_ = 0;
};

// Swallows what is written and cannot be read.
class NullStream : public StreamInterface {
 public:
  StreamState GetState() const override { return StreamState::kOpen; }
  StreamResult Read(void*, size_t, size_t*, int* error) override {
    return Failed(kStreamRefused, error);
  }
  StreamResult Write(const void*, size_t size, size_t* count, int*) override {
    return Moved(size, count);
  }
  void Close() override {}
  std::optional<uint64_t> GetSize() override { return 0; }
  bool ReserveSize(uint64_t) override { return true; }
  bool Rewind() override { return false; }
};

}  // namespace base
