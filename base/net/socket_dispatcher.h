// A PhysicalSocket that never blocks and signals its events. It is registered with its server from
// its creation until it is closed.
//
// An event is armed by a socket call and disarmed when it is signalled. The poller goes on watching
// a disarmed event until it reports that one in vain, so a socket in steady use never has to change
// what is watched.

#pragma once

#include <mutex>

#include "base/net/physical_socket.h"

namespace base {

class SocketDispatcher final : public PhysicalSocket, private Dispatcher {
 public:
  using PhysicalSocket::PhysicalSocket;
  ~SocketDispatcher() override { Close(); }

  int Close() override;

 private:
  bool Register() override;
  void Arm(SocketEvents events) override;
  bool DeferConnectFailure(int error) override;

  void OnEvent(SocketEvents events, int error) override;
  bool CheckSignalClose() override;

  SocketEvents SelectArmed(SocketEvents reported);
  bool Disarm(SocketEvents events);
  void Retire(SocketEvents events);
  void Watch(SocketEvents events);
  void HoldClose(int error);

  // These return false once a slot has closed, reopened or destroyed the socket.
  bool Emit(SocketEvents event, Signal<AsyncSocket*>& signal);
  bool EmitReads();

  uint32_t id_ = 0;  // 0 while closed.
  int close_error_ = SocketError::kNone;

  // Guards the three below, for the sake of a SendTo from another thread.
  std::mutex mutex_;
  SocketEvents armed_ = 0;
  SocketEvents watched_ = 0;
  SocketEvents retired_ = 0xFF;  // Cannot come again on this connection.
};

}  // namespace base
