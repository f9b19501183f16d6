// The packet socket over a datagram socket: one datagram for each packet.

#pragma once

#include <memory>
#include <vector>

#include "base/net/async_packet_socket.h"

namespace base {

class AsyncUDPSocket : public AsyncPacketSocket {
 public:
  explicit AsyncUDPSocket(std::unique_ptr<AsyncSocket> datagram_socket);

 private:
  void OnReadEvent(AsyncSocket* socket);

  std::vector<char> buffer_;
};

}  // namespace base
