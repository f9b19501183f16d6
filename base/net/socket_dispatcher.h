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
  bool DeferConnectFailure(int error) override;

  void OnEvent(SocketEvents events, int error) override;
  bool CheckSignalClose() override;

  // The moves of the three masks below. Watch needs the lock held; the others take it.
  void Arm(SocketEvents events) override;
  // The reported events that are armed.
  SocketEvents SelectArmed(SocketEvents reported);
  // Whether `events` were armed.
  bool Disarm(SocketEvents events);
  void Retire(SocketEvents events);
  void Watch(SocketEvents events);

  void HoldClose(int error);

  // These return false once a slot has closed, reopened or destroyed the socket.
  bool Emit(SocketEvents event, Signal<AsyncSocket*>& signal);
  bool EmitReads();

  uint32_t id_ = 0;  // 0 while closed.
  int close_error_ = SocketError::kNone;

  // Three masks of events, each moved under `mutex_`. That makes no call from another thread safe:
  // only the owner's thread may send, close or create the socket anew (PhysicalSocket says why).
  //
  //   armed_    asked for by a socket call and not yet signalled: OnEvent passes on these alone
  //   watched_  what the poller watches: all that is armed, and perhaps what was armed before
  //   retired_  cannot come again before the socket is registered anew, so is never armed; all of
  //             them while the socket is closed
  //
  // Arm widens what is watched; only Retire, and SelectArmed on a report that nothing armed wanted,
  // narrow it to what is armed. Should the system refuse a change, watched_ stays as it was. So
  // all that is armed is watched, except while the system refuses to watch more, and nothing
  // retired is armed; a debug build checks both in Watch.
  bool ArmedIsWatched() const { return (armed_ & ~watched_) == 0; }
  bool ArmedIsLive() const { return (armed_ & retired_) == 0; }

  std::mutex mutex_;
  SocketEvents armed_ = 0;
  SocketEvents watched_ = 0;
  SocketEvents retired_ = 0xFF;
};

}  // namespace base
