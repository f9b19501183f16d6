// Hands the traffic of the socket that it wraps to the log. Owner and thread are as for any
// adapter.

#pragma once

#include <string>
#include <string_view>

#include "base/io/log.h"
#include "base/net/async_socket_adapter.h"

namespace base {

class LoggingSocketAdapter : public AsyncSocketAdapter {
 public:
  LoggingSocketAdapter(std::unique_ptr<AsyncSocket> socket, LogSeverity severity,
                       std::string_view label, bool hex_mode = false);

  int Send(const void* data, size_t size) override;
  int SendTo(const void* data, size_t size, const SocketAddress& address) override;
  int Recv(void* buffer, size_t size) override;
  int RecvFrom(void* buffer, size_t size, SocketAddress* sender) override;

 private:
  int Logged(TrafficDirection direction, const void* data, int result);

  const LogSeverity severity_;
  const std::string label_;
  const bool hex_mode_;
  LogMultilineState line_state_;
};

}  // namespace base
