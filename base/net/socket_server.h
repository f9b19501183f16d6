// Where a thread's sockets come from, and where that thread waits for them.

#pragma once

#include <memory>

#include "base/net/async_socket.h"

namespace base {

class SocketFactory {
 public:
  virtual ~SocketFactory() = default;

  // A socket whose calls block and whose signals stay silent. Both return null on failure.
  virtual std::unique_ptr<AsyncSocket> CreateSocket(SocketType type) = 0;
  virtual std::unique_ptr<AsyncSocket> CreateAsyncSocket(SocketType type) = 0;
};

class SocketServer : public SocketFactory {
 public:
  // Returns after `wait_ms` (or never, for kForever) or a WakeUp, and delivers socket events
  // meanwhile if `process_io` is set. False when the system's wait failed. One thread waits.
  virtual bool Wait(int wait_ms, bool process_io) = 0;
  // Ends the current wait, or else the next one. Any thread may call it.
  virtual void WakeUp() = 0;
};

}  // namespace base
