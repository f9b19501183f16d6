// Notes how an HTTP client's exchange ended, and wakes the socket server in which their thread
// waits for that.

#pragma once

#include "base/net/socket_server.h"
#include "base/thread/signal.h"
#include "http/http_client.h"

namespace base {

class HttpMonitor : public HasSlots {
 public:
  explicit HttpMonitor(SocketServer* socket_server) : socket_server_(socket_server) {}

  void OnHttpClientComplete(HttpClient* /*client*/, HttpError error) {
    error_ = error;
    complete_ = true;
    socket_server_->WakeUp();
  }

  bool complete() const { return complete_; }
  HttpError error() const { return error_; }

 private:
  bool complete_ = false;
  HttpError error_ = HTTP_ERR_NONE;
  SocketServer* const socket_server_;
};

}  // namespace base
