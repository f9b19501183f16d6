// The SSL-TCP wrapper for relay servers: a fixed greeting and answer that look like the start of
// TLS to a firewall. Nothing is encrypted. Owner and thread are as for any adapter.

#pragma once

#include "base/net/buffered_read_adapter.h"

namespace base {

class AsyncSSLSocket : public BufferedReadAdapter {
 public:
  explicit AsyncSSLSocket(std::unique_ptr<AsyncSocket> socket)
      : BufferedReadAdapter(std::move(socket)) {}

  int Connect(const SocketAddress& address) override { return ConnectWrapped(address); }

 private:
  void OnConnectEvent(AsyncSocket* socket) override;
  void ProcessInput() override;
};

}  // namespace base
