#include "base/io/stream.h"

namespace base {
namespace {

// `move` is given the offset to go on from, and says how far it got.
template <typename Move>
StreamResult MoveAll(size_t size, size_t* count, Move move) {
  StreamResult result = StreamResult::kSuccess;
  size_t total = 0;
  while (total < size) {
    size_t moved = 0;
    result = move(total, &moved);
    if (result != StreamResult::kSuccess) break;
    total += moved;
  }
  if (count) *count = total;
  return result;
}

}  // namespace

StreamResult StreamInterface::WriteAll(const void* data, size_t size, size_t* count, int* error) {
  return MoveAll(size, count, [&](size_t offset, size_t* moved) {
    return Write(static_cast<const char*>(data) + offset, size - offset, moved, error);
  });
}

StreamResult StreamInterface::ReadAll(void* buffer, size_t size, size_t* count, int* error) {
  return MoveAll(size, count, [&](size_t offset, size_t* moved) {
    return Read(static_cast<char*>(buffer) + offset, size - offset, moved, error);
  });
}

StreamResult StreamInterface::ReadLine(std::string* line) {
  while (true) {
    char c = 0;
    const StreamResult result = ReadAll(&c, 1);
    if (result != StreamResult::kSuccess) return line->empty() ? result : StreamResult::kSuccess;
    if (c == '\n') return result;
    *line += c;
  }
}

StreamResult StreamInterface::Moved(size_t moved, size_t* count) {
  if (count) *count = moved;
  return StreamResult::kSuccess;
}

StreamResult StreamInterface::Failed(int code, int* error) {
  if (error) *error = code;
  return StreamResult::kError;
}

StreamResult Flow(StreamInterface* source, std::span<char> buffer, StreamInterface* sink) {
  if (buffer.empty()) return StreamResult::kError;
  while (true) {
    size_t count = 0;
    const StreamResult read = source->ReadAll(buffer.data(), buffer.size(), &count);
    if (read != StreamResult::kSuccess && read != StreamResult::kEndOfStream) return read;
    // Even the copy of nothing finds out whether the sink is there.
    const StreamResult written = count == 0 ? sink->Write(buffer.data(), 0, &count, nullptr)
                                            : sink->WriteAll(buffer.data(), count);
    if (written != StreamResult::kSuccess || read == StreamResult::kEndOfStream) return written;
  }
}

}  // namespace base
