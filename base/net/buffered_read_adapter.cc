#include "base/net/buffered_read_adapter.h"

#include <algorithm>

namespace base {

BufferedReadAdapter::BufferedReadAdapter(std::unique_ptr<AsyncSocket> socket, size_t buffer_size)
    : AsyncSocketAdapter(std::move(socket)), buffer_size_(buffer_size) {}

int BufferedReadAdapter::Send(const void* data, size_t size) {
  return buffering_ ? Refuse(SocketError::kWouldBlock) : wrapped().Send(data, size);
}

int BufferedReadAdapter::Recv(void* buffer, size_t size) {
  if (buffering_) return Refuse(SocketError::kWouldBlock);
  if (buffer_.empty()) return wrapped().Recv(buffer, size);

  char* const bytes = static_cast<char*>(buffer);
  const size_t held = buffer_.copy(bytes, size);
  Consume(held);
  const int received = held < size ? wrapped().Recv(bytes + held, size - held) : 0;
  return static_cast<int>(held) + std::max(received, 0);
}

int BufferedReadAdapter::Close() {
  buffering_ = false;
  buffer_.clear();
  return wrapped().Close();
}

SocketState BufferedReadAdapter::GetState() const {
  const SocketState state = wrapped().GetState();
  return buffering_ && state == SocketState::kConnected ? SocketState::kConnecting : state;
}

void BufferedReadAdapter::OnReadEvent(AsyncSocket* socket) {
  if (!buffering_) return AsyncSocketAdapter::OnReadEvent(socket);

  if (buffer_.size() == buffer_size_) buffer_.clear();
  const size_t held = buffer_.size();
  buffer_.resize(buffer_size_);
  const int received = wrapped().Recv(buffer_.data() + held, buffer_size_ - held);
  buffer_.resize(held + std::max(received, 0));
  if (received >= 0) ProcessInput();
}

int BufferedReadAdapter::ConnectWrapped(const SocketAddress& address, bool buffering) {
  buffer_.clear();
  buffering_ = buffering;
  return wrapped().Connect(address);
}

void BufferedReadAdapter::FinishHandshake() {
  buffering_ = false;
  if (SignalConnectEvent(this) && !buffer_.empty()) SignalReadEvent(this);
}

}  // namespace base
