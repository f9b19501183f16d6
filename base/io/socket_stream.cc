#include "base/io/socket_stream.h"

#include "base/net/async_socket.h"

namespace base {

SocketStream::SocketStream(std::unique_ptr<AsyncSocket> socket) { Attach(std::move(socket)); }

SocketStream::~SocketStream() = default;

void SocketStream::Attach(std::unique_ptr<AsyncSocket> socket) {
  socket_ = std::move(socket);
  if (!socket_) return;
  socket_->SignalConnectEvent.Connect(this, [this](AsyncSocket*) {
    SignalEvent(this, kStreamOpen | kStreamRead | kStreamWrite, 0);
  });
  socket_->SignalReadEvent.Connect(this,
                                   [this](AsyncSocket*) { SignalEvent(this, kStreamRead, 0); });
  socket_->SignalWriteEvent.Connect(this,
                                    [this](AsyncSocket*) { SignalEvent(this, kStreamWrite, 0); });
  socket_->SignalCloseEvent.Connect(
      this, [this](AsyncSocket*, int error) { SignalEvent(this, kStreamClose, error); });
}

StreamState SocketStream::GetState() const {
  const SocketState state = socket_ ? socket_->GetState() : SocketState::kClosed;
  if (state == SocketState::kConnected) return StreamState::kOpen;
  return state == SocketState::kConnecting ? StreamState::kOpening : StreamState::kClosed;
}

StreamResult SocketStream::Read(void* buffer, size_t size, size_t* count, int* error) {
  if (!socket_) return StreamResult::kEndOfStream;
  const int received = socket_->Recv(buffer, size);
  if (received == 0 && size > 0) return StreamResult::kEndOfStream;
  return ResultOf(received, count, error);
}

StreamResult SocketStream::Write(const void* data, size_t size, size_t* count, int* error) {
  if (!socket_) return StreamResult::kEndOfStream;
  return ResultOf(socket_->Send(data, size), count, error);
}

void SocketStream::Close() {
  if (socket_) socket_->Close();
}

StreamResult SocketStream::ResultOf(int moved, size_t* count, int* error) const {
  if (moved >= 0) return Moved(moved, count);
  return socket_->IsBlocking() ? StreamResult::kBlock : Failed(socket_->GetError(), error);
}

}  // namespace base
