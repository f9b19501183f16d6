#include "base/net/firewall_socket.h"

#include <utility>

namespace base {

FirewallSocket::FirewallSocket(std::unique_ptr<AsyncSocket> socket,
                               const FirewallSocketServer* server, SocketType type)
    : AsyncSocketAdapter(std::move(socket)), server_(server), type_(type) {}

int FirewallSocket::Connect(const SocketAddress& address) {
  if (BlocksStream(FirewallDirection::kOutgoing, address)) {
    return Refuse(SocketError::kHostUnreachable);
  }
  return wrapped().Connect(address);
}

int FirewallSocket::Send(const void* data, size_t size) {
  if (BlocksDatagram(FirewallDirection::kOutgoing, GetRemoteAddress())) {
    return static_cast<int>(size);
  }
  return wrapped().Send(data, size);
}

int FirewallSocket::SendTo(const void* data, size_t size, const SocketAddress& address) {
  if (BlocksDatagram(FirewallDirection::kOutgoing, address)) return static_cast<int>(size);
  return wrapped().SendTo(data, size, address);
}

int FirewallSocket::Recv(void* buffer, size_t size) {
  const bool blocked = BlocksDatagram(FirewallDirection::kIncoming, GetRemoteAddress());
  while (true) {
    const int count = wrapped().Recv(buffer, size);
    if (!blocked || count <= 0) return count;
  }
}

int FirewallSocket::RecvFrom(void* buffer, size_t size, SocketAddress* sender) {
  while (true) {
    SocketAddress from;
    const int count = wrapped().RecvFrom(buffer, size, &from);
    if (count < 0) return count;
    if (BlocksDatagram(FirewallDirection::kIncoming, from)) continue;
    if (sender) *sender = from;
    return count;
  }
}

std::unique_ptr<AsyncSocket> FirewallSocket::Accept(SocketAddress* peer) {
  SocketAddress from;
  while (std::unique_ptr<AsyncSocket> accepted = wrapped().Accept(&from)) {
    if (BlocksStream(FirewallDirection::kIncoming, from)) continue;
    if (peer) *peer = from;
    return accepted;
  }
  return nullptr;
}

bool FirewallSocket::BlocksStream(FirewallDirection direction, const SocketAddress& peer) const {
  return type_ == SocketType::kStream && !server_->Check(FirewallProtocol::kTcp, direction, peer);
}

bool FirewallSocket::BlocksDatagram(FirewallDirection direction, const SocketAddress& peer) const {
  return type_ == SocketType::kDatagram && !server_->Check(FirewallProtocol::kUdp, direction, peer);
}

}  // namespace base
