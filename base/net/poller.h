// The system's wait for the readiness of many sockets. One thread waits; any may call the rest.
// Each platform folder defines Create.

#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "base/net/native_socket.h"

namespace base {

using SocketEvents = uint8_t;
inline constexpr SocketEvents kReadEvent = 1;  // Data or a connection, never the end of a stream.
inline constexpr SocketEvents kWriteEvent = 2;
inline constexpr SocketEvents kConnectEvent = 4;
inline constexpr SocketEvents kCloseEvent = 8;  // A failed connect is this and nothing else.

struct Readiness {
  uint32_t id;
  SocketEvents events;
  int error;  // Of a close. May be 0 when a call on the socket has reported it already.
};

// The entries that one Wait is given room for; a poller may fill fewer.
inline constexpr size_t kReadinessPerWait = 64;

class Poller {
 public:
  // Null when the system has none to give.
  static std::unique_ptr<Poller> Create();

  virtual ~Poller() = default;

  // Replaces the events `before` by `events`; none means not watched, as a socket must be when it
  // is closed. A watched event that holds is reported at least once after this call, and again
  // after each call that arms it (see AsyncSocket). It may be reported more often, and so may
  // events that are not watched.
  virtual bool Watch(NativeHandle handle, uint32_t id, SocketEvents before,
                     SocketEvents events) = 0;

  // The number of entries filled, or -1. May return early with none. Sockets that find no room
  // come first next time.
  virtual int Wait(int wait_ms, std::span<Readiness> ready) = 0;
  // Ends the current wait, or else the next one.
  virtual void Interrupt() = 0;
};

}  // namespace base
