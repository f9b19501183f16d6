#include "http/stream_relay.h"

#include <cstring>
#include <utility>

namespace base {

StreamRelay::StreamRelay(std::unique_ptr<StreamInterface> a, std::unique_ptr<StreamInterface> b,
                         size_t buffer_size) {
  sides_[0].stream = std::move(a);
  sides_[1].stream = std::move(b);
  for (Side& side : sides_) {
    side.buffer.resize(buffer_size);
    side.stream->SignalEvent.Connect(this, &StreamRelay::OnEvent);
  }
}

bool StreamRelay::Start() {
  Pump(0);
  Pump(1);
  if (!failure_) return true;
  Close(*failure_);
  return false;
}

void StreamRelay::OnEvent(StreamInterface* stream, int events, int error) {
  const size_t side = stream == sides_[1].stream.get() ? 1 : 0;
  Pump(side);
  Pump(1 - side);
  if (failure_ || (events & kStreamClose)) Close(failure_.value_or(error));
}

void StreamRelay::Pump(size_t from) {
  bool progress = true;
  while (progress && !failure_) {
    const bool read = Fill(from);
    progress = Drain(from) || read;
  }
}

bool StreamRelay::Fill(size_t from) {
  Side& side = sides_[from];
  const size_t before = side.length;
  while (side.length < side.buffer.size() && side.stream->GetState() == StreamState::kOpen) {
    size_t count = 0;
    int error = 0;
    const StreamResult result = side.stream->Read(&side.buffer[side.length],
                                                  side.buffer.size() - side.length, &count, &error);
    if (result == StreamResult::kError && !failure_) failure_ = error;
    if (result != StreamResult::kSuccess || count == 0) break;
    side.length += count;
  }
  return side.length > before;
}

bool StreamRelay::Drain(size_t from) {
  Side& side = sides_[from];
  StreamInterface& to = *sides_[1 - from].stream;
  if (side.length == 0 || to.GetState() != StreamState::kOpen) return false;
  size_t written = 0;
  int error = 0;
  const StreamResult result = to.WriteAll(side.buffer.data(), side.length, &written, &error);
  if (result == StreamResult::kError && !failure_) failure_ = error;
  side.length -= written;
  std::memmove(side.buffer.data(), side.buffer.data() + written, side.length);
  return written > 0;
}

void StreamRelay::Close(int error) {
  DisconnectAll();
  // A failure in one direction is no reason to lose what is held for the other.
  Drain(0);
  Drain(1);
  for (Side& side : sides_) side.stream->Close();
  SignalClosed(this, error);
}

}  // namespace base
