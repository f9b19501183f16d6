#include "base/io/file_stream.h"

#include <algorithm>
#include <cerrno>
#include <utility>

#include "base/io/native_file.h"

namespace base {
namespace {

// The C library need not name a reason.
int LastError() { return errno != 0 ? errno : EIO; }

// Not fseek with SEEK_CUR, which on Windows counts in 32 bits.
void SeekInPlace(std::FILE* file) {
  if (const std::optional<uint64_t> position = native::Tell(file)) native::Seek(file, *position);
}

std::optional<uint64_t> SizeOf(const std::optional<FileInfo>& info) {
  return info ? std::optional(info->size) : std::nullopt;
}

std::optional<int64_t> ModifyTimeOf(const std::optional<FileInfo>& info) {
  return info ? std::optional(info->modify_time) : std::nullopt;
}

}  // namespace

FileStream::~FileStream() { FileStream::Close(); }

bool FileStream::Open(const std::string& path, const char* mode, int* error) {
  return OpenShare(path, mode, FileShare::kDenyNone, error);
}

bool FileStream::OpenShare(const std::string& path, const char* mode, FileShare share, int* error) {
  Close();
  write_error_ = 0;
  file_ = native::OpenFile(path, mode, share);
  if (!file_ && error) *error = LastError();
  return file_ != nullptr;
}

bool FileStream::DisableBuffering() {
  if (!Flush()) return false;
  write_buffer_size_ = 0;
  write_buffer_.shrink_to_fit();
  return std::setvbuf(file_, nullptr, _IONBF, 0) == 0;
}

StreamState FileStream::GetState() const {
  return file_ ? StreamState::kOpen : StreamState::kClosed;
}

StreamResult FileStream::Read(void* buffer, size_t size, size_t* count, int* error) {
  if (!file_) return StreamResult::kEndOfStream;
  if (size == 0) return Moved(0, count);
  if (!Flush()) return Failed(write_error_, error);
  direction_ = Direction::kReading;
  // The indicators stick, which would hide what has been appended since the last read.
  if (std::feof(file_)) SeekInPlace(file_);
  std::clearerr(file_);
  const size_t moved = std::fread(buffer, 1, size, file_);
  if (moved > 0) return Moved(moved, count);
  return std::feof(file_) ? StreamResult::kEndOfStream : Failed(LastError(), error);
}

StreamResult FileStream::Write(const void* data, size_t size, size_t* count, int* error) {
  if (!file_) return StreamResult::kEndOfStream;
  if (size == 0) return Moved(0, count);
  // The C library wants a seek between a read and a write.
  if (direction_ == Direction::kReading) SeekInPlace(file_);
  direction_ = Direction::kWriting;
  const std::string_view bytes(static_cast<const char*>(data), size);
  const bool written = write_buffer_size_ == 0 ? WriteThrough(bytes) : WriteBuffered(bytes);
  return written ? Moved(size, count) : Failed(LastError(), error);
}

void FileStream::Close() {
  if (!file_) return;
  Flush();
  CheckOutput(std::fclose(std::exchange(file_, nullptr)) == 0);
  direction_ = Direction::kNone;
}

std::optional<uint64_t> FileStream::GetSize() { return SizeOf(GetInfo()); }

bool FileStream::Flush() {
  if (!file_) return false;
  if (direction_ != Direction::kWriting) return true;
  direction_ = Direction::kNone;
  const bool drained = Drain();
  return CheckOutput(std::fflush(file_) == 0) && drained;
}

bool FileStream::SetPosition(uint64_t position) { return Flush() && native::Seek(file_, position); }

std::optional<uint64_t> FileStream::GetPosition() {
  return Flush() ? native::Tell(file_) : std::nullopt;
}

std::optional<int64_t> FileStream::GetModifyTime() { return ModifyTimeOf(GetInfo()); }

std::optional<uint64_t> FileStream::GetSize(const std::string& path) {
  return SizeOf(native::Examine(path, Links::kFollow));
}

std::optional<int64_t> FileStream::GetModifyTime(const std::string& path) {
  return ModifyTimeOf(native::Examine(path, Links::kFollow));
}

bool FileStream::WriteThrough(std::string_view bytes) {
  return CheckOutput(std::fwrite(bytes.data(), 1, bytes.size(), file_) == bytes.size());
}

bool FileStream::WriteBuffered(std::string_view bytes) {
  while (!bytes.empty()) {
    const size_t taken = std::min(bytes.size(), write_buffer_size_ - write_buffer_.size());
    write_buffer_.append(bytes.substr(0, taken));
    bytes.remove_prefix(taken);
    if (write_buffer_.size() == write_buffer_size_ && !Drain()) return false;
  }
  return true;
}

bool FileStream::Drain() {
  const bool written = write_buffer_.empty() || WriteThrough(write_buffer_);
  write_buffer_.clear();
  return written;
}

bool FileStream::CheckOutput(bool succeeded) {
  if (!succeeded && write_error_ == 0) write_error_ = LastError();
  return succeeded;
}

std::optional<FileInfo> FileStream::GetInfo() {
  return Flush() ? native::Examine(file_) : std::nullopt;
}

}  // namespace base
