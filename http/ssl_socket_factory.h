// Makes the sockets of another factory, which it borrows, with a proxy, TLS and logging around
// them. It belongs to that factory's thread.

#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "base/io/log.h"
#include "base/net/proxy_info.h"
#include "base/net/socket_server.h"

namespace base {

class SslSocketFactory : public SocketFactory {
 public:
  SslSocketFactory(SocketFactory* factory, std::string_view user_agent)
      : factory_(factory), user_agent_(user_agent) {}

  void set_proxy(const ProxyInfo& proxy) { proxy_ = proxy; }
  // An empty name switches TLS off.
  void UseSsl(std::string_view host_name) { host_name_ = host_name; }
  void set_ignore_bad_cert(bool ignore) { ignore_bad_cert_ = ignore; }
  // In `hex_mode` the log sees the bytes on the wire, otherwise the plain text above TLS.
  void SetLogging(LogSeverity severity, std::string_view label, bool hex_mode = false);

  // Blocking sockets get no adapter.
  std::unique_ptr<AsyncSocket> CreateSocket(SocketType type) override;
  std::unique_ptr<AsyncSocket> CreateAsyncSocket(SocketType type) override;

 private:
  std::unique_ptr<AsyncSocket> WrapInLogging(std::unique_ptr<AsyncSocket> socket) const;

  SocketFactory* const factory_;
  ProxyInfo proxy_;
  std::string host_name_;
  std::string logging_label_;
  LogSeverity logging_severity_ = LogSeverity::kVerbose;
  bool hex_mode_ = false;
  const std::string user_agent_;
  bool ignore_bad_cert_ = false;
};

}  // namespace base
