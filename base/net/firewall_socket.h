// A socket of a FirewallSocketServer. Streams are checked when they connect or are accepted, and
// datagrams one by one. As on a real network, a blocked datagram vanishes without an error.

#pragma once

#include <memory>

#include "base/net/async_socket_adapter.h"
#include "base/net/firewall_socket_server.h"

namespace base {

class FirewallSocket : public AsyncSocketAdapter {
 public:
  FirewallSocket(std::unique_ptr<AsyncSocket> socket, const FirewallSocketServer* server,
                 SocketType type);

  int Connect(const SocketAddress& address) override;
  int Send(const void* data, size_t size) override;
  int SendTo(const void* data, size_t size, const SocketAddress& address) override;
  int Recv(void* buffer, size_t size) override;
  int RecvFrom(void* buffer, size_t size, SocketAddress* sender) override;
  std::unique_ptr<AsyncSocket> Accept(SocketAddress* peer) override;

 private:
  bool BlocksStream(FirewallDirection direction, const SocketAddress& peer) const;
  bool BlocksDatagram(FirewallDirection direction, const SocketAddress& peer) const;

  const FirewallSocketServer* const server_;
  const SocketType type_;
};

}  // namespace base
