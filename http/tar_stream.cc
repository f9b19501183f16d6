/*
 * Open builds a packer or an unpacker, and its presence alone makes the stream open. Read and
 * Write pass their buffers to the same loop, which steps that half until the buffer is used up,
 * the archive ends or an error is stored. Open clears the outcome; Close drops only the halves.
 */
#include "http/tar_stream.h"

#include <span>
#include <utility>

#include "base/io/pathname.h"
#include "http/tar_packer.h"
#include "http/tar_unpacker.h"

namespace base {

TarStream::TarStream() = default;
TarStream::~TarStream() = default;

bool TarStream::AddFilter(std::string_view path) {
  if (path.empty()) return false;
  selection_.AddFilter(path);
  return true;
}

bool TarStream::Open(std::string_view folder, bool read) {
  Close();
  failure_ = 0;
  write_error_ = 0;
  complete_ = false;
  left_out_ = {};
  Pathname root;
  root.SetFolder(folder);
  root.Normalize();
  if (read) {
    packer_ = std::make_unique<TarPacker>(&selection_, &left_out_);
  } else {
    unpacker_ = std::make_unique<TarUnpacker>(&selection_, &left_out_, entry_limit_);
  }
  // An empty root or a half that cannot open leaves the stream closed.
  if (!root.empty() && (read ? packer_->Open(root) : unpacker_->Open(root))) return true;
  Close();
  return false;
}

StreamState TarStream::GetState() const {
  return packer_ || unpacker_ ? StreamState::kOpen : StreamState::kClosed;
}

StreamResult TarStream::Read(void* buffer, size_t size, size_t* count, int* error) {
  const std::span bytes(static_cast<char*>(buffer), size);
  return Move(packer_, bytes, count, error);
}

StreamResult TarStream::Write(const void* data, size_t size, size_t* count, int* error) {
  const std::span bytes(static_cast<const char*>(data), size);
  return Move(unpacker_, bytes, count, error);
}

template <typename Half, typename Byte>
StreamResult TarStream::Move(const std::unique_ptr<Half>& half, std::span<Byte> bytes,
                             size_t* count, int* error) {
  if (!half) return StreamResult::kEndOfStream;
  size_t moved = 0;
  // `half` is the member itself, so a slot that calls Close ends the loop here.
  while (half && moved < bytes.size() && !complete_ && failure_ == 0) {
    const TarStep step = half->Step(bytes.subspan(moved));
    moved += step.moved;
    failure_ = step.error;
    if (unpacker_) write_error_ = failure_;
    complete_ = failure_ == 0 && half->finished();
    // The outcome is stored before the slot runs, since the slot may destroy the stream.
    if (step.file_begun && !SignalNextEntry(step.file_begun->path, step.file_begun->size)) {
      return Failed(kStreamRefused, error);
    }
  }
  if (count) *count = moved;
  if (failure_ != 0) return Failed(failure_, error);
  // With 512 bytes asked for and the archive complete, nothing moves and the stream ends; an empty
  // buffer succeeds.
  return moved > 0 || bytes.empty() ? StreamResult::kSuccess : StreamResult::kEndOfStream;
}

void TarStream::Close() {
  packer_.reset();
  unpacker_.reset();
}

}  // namespace base
