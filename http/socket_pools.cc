#include "http/socket_pools.h"

#include <utility>

namespace base {
namespace {

constexpr int kNoSocket = -1;

// Whether the socket is connected, or on its way there.
bool Connect(AsyncSocket* socket, const SocketAddress& remote, int* error) {
  int result = kNoSocket;
  if (socket)
    result = socket->Connect(remote) == 0 || socket->IsBlocking() ? 0 : socket->GetError();
  if (error) *error = result;
  return result == 0;
}

}  // namespace

std::unique_ptr<StreamInterface> NewSocketPool::RequestConnectedStream(const SocketAddress& remote,
                                                                       int* error) {
  std::unique_ptr<AsyncSocket> socket = factory_->CreateAsyncSocket(SocketType::kStream);
  if (!Connect(socket.get(), remote, error)) return nullptr;
  return std::make_unique<SocketStream>(std::move(socket));
}

void NewSocketPool::ReturnConnectedStream(std::unique_ptr<StreamInterface> stream) {
  used_.push_back(std::move(stream));
}

std::unique_ptr<StreamInterface> ReuseSocketPool::RequestConnectedStream(
    const SocketAddress& remote, int* error) {
  if (!stream_ || !stream_->socket()) SetSocket(factory_->CreateAsyncSocket(SocketType::kStream));
  if (error) *error = 0;
  const StreamState state = stream_->GetState();
  if (state != StreamState::kOpen || stream_->socket()->GetRemoteAddress() != remote) {
    if (state != StreamState::kClosed) stream_->Close();
    if (!Connect(stream_->socket(), remote, error)) return nullptr;
  }
  return std::move(stream_);
}

void ReuseSocketPool::ReturnConnectedStream(std::unique_ptr<StreamInterface> stream) {
  stream_.reset(static_cast<SocketStream*>(stream.release()));
}

void ReuseSocketPool::SetSocket(std::unique_ptr<AsyncSocket> socket) {
  stream_ = std::make_unique<SocketStream>(std::move(socket));
  // A socket whose peer has gone counts as connected until it is closed, and would be used again.
  stream_->SignalEvent.Connect(this, [this](StreamInterface* stream, int events, int /*error*/) {
    if ((events & kStreamClose) && stream == stream_.get()) stream->Close();
  });
}

}  // namespace base
