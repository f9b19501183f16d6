// Makes a TCP connection within this process: one end for our own thread, and a plain blocking one
// for a companion. Any local program can reach the port meanwhile, so all others are turned away.
//
// It belongs to the thread of the socket factory.

#pragma once

#include <memory>

#include "base/net/async_socket.h"
#include "base/net/native_socket.h"
#include "base/net/socket_server.h"

namespace services {

class LoopbackPair : public base::HasSlots {
 public:
  // Binds and listens. Connect follows at once, before strangers can fill the backlog.
  bool Listen(base::SocketFactory& factory);
  bool Connect();

  // Only until our end has been accepted.
  base::SocketAddress address() const { return listener_->GetLocalAddress(); }
  // Closed with the pair, unless it is moved away.
  base::NativeSocket& far_end() { return far_end_; }

  // With our end, for the slot to take. Nobody listens any more.
  base::Signal<std::unique_ptr<base::AsyncSocket>&> SignalAccepted;

 private:
  void OnAccept();

  std::unique_ptr<base::AsyncSocket> listener_;
  base::NativeSocket far_end_;
  base::SocketAddress far_address_;
};

}  // namespace services
