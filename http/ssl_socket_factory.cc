#include "http/ssl_socket_factory.h"

#include <utility>

#include "base/net/logging_socket_adapter.h"
#include "base/net/proxy_socket.h"
#include "base/net/ssl_adapter.h"

namespace base {

void SslSocketFactory::SetLogging(LogSeverity severity, std::string_view label, bool hex_mode) {
  logging_severity_ = severity;
  logging_label_ = label;
  hex_mode_ = hex_mode;
}

std::unique_ptr<AsyncSocket> SslSocketFactory::CreateSocket(SocketType type) {
  return factory_->CreateSocket(type);
}

std::unique_ptr<AsyncSocket> SslSocketFactory::CreateAsyncSocket(SocketType type) {
  std::unique_ptr<AsyncSocket> socket = factory_->CreateAsyncSocket(type);
  if (!socket) return nullptr;
  if (hex_mode_) socket = WrapInLogging(std::move(socket));

  socket = WrapInProxy(std::move(socket), AssumeHttpsIfUnknown(proxy_), user_agent_);

  if (!host_name_.empty()) {
    std::unique_ptr<SSLAdapter> secure = SSLAdapter::Create(std::move(socket));
    secure->SetIgnoreBadCert(ignore_bad_cert_);
    if (secure->StartSSL(host_name_, /*restartable=*/true) != 0) return nullptr;
    socket = std::move(secure);
  }
  return hex_mode_ ? std::move(socket) : WrapInLogging(std::move(socket));
}

std::unique_ptr<AsyncSocket> SslSocketFactory::WrapInLogging(
    std::unique_ptr<AsyncSocket> socket) const {
  if (logging_label_.empty()) return socket;
  return std::make_unique<LoggingSocketAdapter>(std::move(socket), logging_severity_,
                                                logging_label_, hex_mode_);
}

}  // namespace base
