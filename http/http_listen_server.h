// An HTTP server that accepts its own connections, on the thread of the socket that it is given.

#pragma once

#include <memory>

#include "base/net/async_socket.h"
#include "http/http_server.h"

namespace base {

class HttpListenServer : public HttpServer, public HasSlots {
 public:
  explicit HttpListenServer(std::unique_ptr<AsyncSocket> listener);

  // Returns 0 or the socket's error.
  int Listen(const SocketAddress& address);
  // False while there is none.
  bool GetAddress(SocketAddress* address) const;

 private:
  void OnReadEvent(AsyncSocket* listener);

  const std::unique_ptr<AsyncSocket> listener_;
};

}  // namespace base
