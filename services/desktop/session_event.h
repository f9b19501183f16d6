// What the remote-desktop sessions tell the two managers, on the signaling thread.

#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/net/native_socket.h"
#include "p2p/base/session_id.h"
#include "vorkatel/desktop.h"

namespace services {

// Unless noted, the data is a VNCEventData.
struct VNCSessionEvent {
  enum : int {
    kPipeReady = 1,  // The data is a PipeHandle.
    kReserved = 2,
    kPipeEnded = 3,  // Without data, unless the session failed.
    kRequest = 4,
    kAccepted = 5,  // Without data.
    kRejected = 6,
    kTerminated = 7,
    kInfo = 9,
  };
};

struct VNCEventData {
  int32_t code = 0;
  std::string text;
  // Of a request: a manager has shown it to its host.
  bool shown = false;
};

// Holds either a socket or an id.
struct PipeHandle {
  // Whoever hands it to a companion releases it. Otherwise it is closed with the pipe.
  base::NativeSocket socket;
  // Names a pipe that leads to the external server.
  std::optional<int> id;
  // Which of the two sides our host has agreed to be.
  bool for_viewer = false;
};

class IVNCSessionEvent {
 public:
  // 0 hides the event from later sinks.
  virtual int OnEvent(const VNCSessionKey* key, int code, void* data) = 0;

 protected:
  ~IVNCSessionEvent() = default;
};

inline VNCSessionKey ToKey(const p2p::SessionID& id) { return {id.initiator, id.id}; }
inline p2p::SessionID ToSessionID(const VNCSessionKey& key) { return {key.id, key.initiator}; }

}  // namespace services
