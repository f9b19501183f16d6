// A file as a stream. Names are UTF-8, errors are the C library's numbers, and a stream without an
// open file reads and writes as "end of stream".

#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "base/io/file_info.h"
#include "base/io/stream.h"

namespace base {

class FileStream : public StreamInterface {
 public:
  // Gathers writes in a buffer of this size, on top of the C library's own buffering.
  explicit FileStream(size_t write_buffer_size = 0) : write_buffer_size_(write_buffer_size) {}
  ~FileStream() override;

  // `mode` is that of fopen; "wbx" creates a file only where nothing, not even a link, stands yet.
  // An 'n' opens only a regular file with one name that the process's user owns, never a link,
  // and a 'p' creates the file for its owner alone. A folder does not open.
  bool Open(const std::string& path, const char* mode, int* error = nullptr);
  bool OpenShare(const std::string& path, const char* mode, FileShare share, int* error = nullptr);
  // Call it right after opening when the transfers are large anyway.
  bool DisableBuffering();

  StreamState GetState() const override;
  StreamResult Read(void* buffer, size_t size, size_t* count, int* error) override;
  StreamResult Write(const void* data, size_t size, size_t* count, int* error) override;
  void Close() override;
  std::optional<uint64_t> GetSize() override;
  bool ReserveSize(uint64_t /*size*/) override { return true; }
  bool Rewind() override { return SetPosition(0); }
  bool Flush() override;
  // The first one since the file was opened.
  int GetWriteError() const override { return write_error_; }

  bool SetPosition(uint64_t position);
  std::optional<uint64_t> GetPosition();
  // In seconds since 1970, UTC.
  std::optional<int64_t> GetModifyTime();
  std::optional<FileInfo> GetInfo();

  static std::optional<uint64_t> GetSize(const std::string& path);
  static std::optional<int64_t> GetModifyTime(const std::string& path);

 private:
  enum class Direction { kNone, kReading, kWriting };

  bool WriteThrough(std::string_view bytes);
  bool WriteBuffered(std::string_view bytes);
  bool Drain();
  bool CheckOutput(bool succeeded);

  std::FILE* file_ = nullptr;
  Direction direction_ = Direction::kNone;
  size_t write_buffer_size_;
  std::string write_buffer_;
  int write_error_ = 0;
};

}  // namespace base
