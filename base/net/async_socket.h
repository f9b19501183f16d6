// A socket that never blocks, and signals on its server's thread when it is worth calling.
//
// Each event comes once for each time that it is armed. Events that fall together come in the order
// read, write, connect, close. A slot may close, reopen or destroy this socket or any other.

#pragma once

#include "base/net/socket.h"
#include "base/thread/signal.h"

namespace base {

class AsyncSocket : public Socket, public HasSlots {
 public:
  // Data or a connection waits. Armed again by every Recv, RecvFrom and Accept.
  Signal<AsyncSocket*> SignalReadEvent;
  // Comes once at the start, then only after a send that would have blocked: a send that was merely
  // short does not arm it.
  Signal<AsyncSocket*> SignalWriteEvent;
  Signal<AsyncSocket*> SignalConnectEvent;
  // The connect failed, or the connection ended and all its data has been read. The error is 0 when
  // the peer closed in good order.
  Signal<AsyncSocket*, int> SignalCloseEvent;
};

}  // namespace base
