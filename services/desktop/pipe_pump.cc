#include "services/desktop/pipe_pump.h"

#include <algorithm>
#include <utility>

namespace services {
namespace {

using base::SocketError;
using base::StreamResult;

// Write events keep the bytes moving; this is for a failure that no event follows.
constexpr int kRetryMs = 100;

bool IsReaderGone(int error) {
  return error == SocketError::kReset || error == SocketError::kAborted;
}

}  // namespace

void PipePump::Buffer::Drop(size_t count) {
  if (count == 0) return;
  std::copy(bytes_.begin() + count, bytes_.begin() + size_, bytes_.begin());
  size_ -= count;
}

PipePump::PipePump(base::MessageQueue* thread)
    : thread_(thread),
      pipe_retry_(thread, [this] { FlushToPipe(); }),
      tunnel_retry_(thread, [this] { FlushToTunnel(); }) {}

void PipePump::SetSocket(std::unique_ptr<base::AsyncSocket> socket) {
  socket_ = std::make_unique<MyPktSocket>(std::move(socket), /*stream_mode=*/true);
  socket_->SignalReadPacket.Connect(this, [this](const char* data, size_t size, auto&, auto*) {
    to_tunnel_.Append({data, size});
    FlushToTunnel();
  });
  socket_->SignalWritable.Connect(this, &PipePump::FlushToPipe);
  socket_->SignalClose.Connect(this, [this](auto*, int) { End(socket_ended_); });
  if (socket_->GetRemoteAddress().port() != 0) socket_->ReadWaiting();
}

void PipePump::SetStream(std::unique_ptr<base::StreamInterface> stream) {
  stream_ = std::move(stream);
  stream_->SignalEvent.Connect(this, &PipePump::OnStreamEvent);
}

void PipePump::OnStreamEvent(base::StreamInterface* /*stream*/, int events, int /*error*/) {
  if (events & base::kStreamClose) return End(stream_ended_);
  if ((events & base::kStreamOpen) && !SignalOpen()) return;
  if (events & base::kStreamRead) ReadTunnel();
  if (events & base::kStreamWrite) FlushToTunnel();
}

void PipePump::ReadTunnel() {
  const std::span<char> room = to_pipe_.room();
  stream_read_pending_ = room.empty();
  if (stream_read_pending_) return;
  size_t count = 0;
  const StreamResult result = stream_->Read(room.data(), room.size(), &count, nullptr);
  if (result == StreamResult::kEndOfStream) return End(stream_ended_);
  if (result != StreamResult::kSuccess) return;
  recv_size_ += count;
  to_pipe_.Grow(count);
  FlushToPipe();
}

void PipePump::FlushToPipe() {
  if (!socket_ || !stream_) return;
  to_pipe_.Drop(WriteToPipe(to_pipe_.bytes()));
  if (!to_pipe_.empty()) {
    if (!pipe_retry_.pending()) pipe_retry_.Start(kRetryMs);
    return;
  }
  if (stream_read_pending_) ReadTunnel();
  CloseIfDrained();
}

void PipePump::FlushToTunnel() {
  if (!socket_) return;
  if (stream_) to_tunnel_.Drop(WriteToTunnel(to_tunnel_.bytes()));
  if (!to_tunnel_.empty()) {
    socket_->Pause();
    if (!tunnel_retry_.pending()) tunnel_retry_.Start(kRetryMs);
    return;
  }
  socket_->Resume();
  CloseIfDrained();
}

// What nobody can read is dropped. Otherwise two companions that both closed behind full buffers
// would hold the tunnel for ever.
size_t PipePump::WriteToPipe(std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size() && !socket_ended_) {
    const int count = socket_->Send(bytes.data() + done, bytes.size() - done);
    if (count <= 0) return IsReaderGone(socket_->GetError()) ? bytes.size() : done;
    done += static_cast<size_t>(count);
  }
  return bytes.size();
}

size_t PipePump::WriteToTunnel(std::string_view bytes) {
  if (bytes.empty() || stream_ended_) return bytes.size();
  size_t done = 0;
  const StreamResult result = stream_->WriteAll(bytes.data(), bytes.size(), &done);
  send_size_ += done;
  if (result == StreamResult::kSuccess || result == StreamResult::kBlock) return done;
  // The stream may still hold bytes for us, and has ended only with its close event.
  SignalEnded();
  return bytes.size();
}

void PipePump::End(bool& side) {
  if (std::exchange(side, true)) return;
  SignalEnded();
  FlushToPipe();
  FlushToTunnel();
}

void PipePump::CloseIfDrained() {
  const bool drained = (socket_ended_ && to_tunnel_.empty()) || (stream_ended_ && to_pipe_.empty());
  if (!drained) return;
  // Either of the two may be on the stack.
  thread_->Post(&later_, [this] {
    socket_.reset();
    stream_.reset();
    if (!std::exchange(finished_, true)) SignalFinished();
  });
}

}  // namespace services
