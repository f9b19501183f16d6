#include "base/net/async_udp_socket.h"

#include <utility>

namespace base {
namespace {

constexpr size_t kBufferSize = 65536;

}  // namespace

AsyncUDPSocket::AsyncUDPSocket(std::unique_ptr<AsyncSocket> datagram_socket)
    : AsyncPacketSocket(std::move(datagram_socket)), buffer_(kBufferSize) {
  socket().SignalReadEvent.Connect(this, &AsyncUDPSocket::OnReadEvent);
}

void AsyncUDPSocket::OnReadEvent(AsyncSocket* /*socket*/) {
  SocketAddress sender;
  const int count = socket().RecvFrom(buffer_.data(), buffer_.size(), &sender);
  if (count >= 0) SignalReadPacket(buffer_.data(), count, sender, this);
}

}  // namespace base
