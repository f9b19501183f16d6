#include "base/net/async_ssl_socket.h"

#include "base/deployment.h"

namespace base {

void AsyncSSLSocket::OnConnectEvent(AsyncSocket* /*socket*/) { SendHandshake(kSslTcpGreeting); }

void AsyncSSLSocket::ProcessInput() {
  if (input().size() < kSslTcpAnswer.size()) return;
  if (!input().starts_with(kSslTcpAnswer)) {
    Close();
    SignalCloseEvent(this, SocketError::kNone);
    return;
  }
  Consume(kSslTcpAnswer.size());
  FinishHandshake();
}

}  // namespace base
