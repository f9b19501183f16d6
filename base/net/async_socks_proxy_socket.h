// Connects through a SOCKS version 5 proxy (RFC 1928), with a user name and password when the proxy
// asks for them (RFC 1929). Owner and thread are as for any adapter.

#pragma once

#include <string>
#include <string_view>

#include "base/net/buffered_read_adapter.h"
#include "base/text/crypt_string.h"

namespace base {

class AsyncSocksProxySocket : public BufferedReadAdapter {
 public:
  AsyncSocksProxySocket(std::unique_ptr<AsyncSocket> socket, const SocketAddress& proxy,
                        std::string_view username, const CryptString& password);

  // A name that has not been resolved is left for the proxy to look up.
  int Connect(const SocketAddress& destination) override;
  SocketAddress GetRemoteAddress() const override { return destination_; }

 private:
  enum class State {
    kGreetingSent = 0,
    kAuthenticationSent = 1,
    kConnectSent = 2,
    kTunnel = 3,
    kError = 4,
  };

  void OnConnectEvent(AsyncSocket* socket) override;
  void ProcessInput() override;

  // Each is true when the handshake has moved on to a further answer.
  bool ReadChosenMethod();
  bool ReadAuthenticationStatus();
  void ReadConnectReply();

  void SendAuthentication();
  void SendConnect();
  // The user may destroy the adapter.
  void Fail(int error);

  const SocketAddress proxy_;
  SocketAddress destination_;
  const std::string username_;
  const CryptString password_;
  State state_ = State::kError;
};

}  // namespace base
