#include "base/net/logging_socket_adapter.h"

namespace base {

LoggingSocketAdapter::LoggingSocketAdapter(std::unique_ptr<AsyncSocket> socket,
                                           LogSeverity severity, std::string_view label,
                                           bool hex_mode)
    : AsyncSocketAdapter(std::move(socket)),
      severity_(severity),
      label_("[" + std::string(label) + "]"),
      hex_mode_(hex_mode) {}

int LoggingSocketAdapter::Send(const void* data, size_t size) {
  return Logged(TrafficDirection::kSent, data, wrapped().Send(data, size));
}

int LoggingSocketAdapter::SendTo(const void* data, size_t size, const SocketAddress& address) {
  return Logged(TrafficDirection::kSent, data, wrapped().SendTo(data, size, address));
}

int LoggingSocketAdapter::Recv(void* buffer, size_t size) {
  return Logged(TrafficDirection::kReceived, buffer, wrapped().Recv(buffer, size));
}

int LoggingSocketAdapter::RecvFrom(void* buffer, size_t size, SocketAddress* sender) {
  return Logged(TrafficDirection::kReceived, buffer, wrapped().RecvFrom(buffer, size, sender));
}

int LoggingSocketAdapter::Logged(TrafficDirection direction, const void* data, int result) {
  if (result > 0) LogMultiline(severity_, label_, direction, data, result, hex_mode_, &line_state_);
  return result;
}

}  // namespace base
