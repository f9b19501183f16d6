// A source of connected streams. A pool and its streams belong to one thread.

#pragma once

#include <memory>

#include "base/io/stream.h"
#include "base/net/socket_address.h"

namespace base {

class StreamPool {
 public:
  virtual ~StreamPool() = default;

  // A stream that is open or still opening; else null, and the reason in `error` unless that is
  // null too.
  virtual std::unique_ptr<StreamInterface> RequestConnectedStream(const SocketAddress& remote,
                                                                  int* error) = 0;
  // Streams often come back from inside their own events, so they must not be deleted here.
  virtual void ReturnConnectedStream(std::unique_ptr<StreamInterface> stream) = 0;
};

}  // namespace base
