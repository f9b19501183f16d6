// Connects through an HTTP proxy with CONNECT, and answers its authentication challenges.
//
// It may close and reopen the wrapped socket to do so. Owner and thread are as for any adapter.

#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/net/buffered_read_adapter.h"
#include "base/net/http_auth.h"

namespace base {

class AsyncHttpsProxySocket : public BufferedReadAdapter {
 public:
  AsyncHttpsProxySocket(std::unique_ptr<AsyncSocket> socket, std::string_view user_agent,
                        const SocketAddress& proxy, std::string_view username,
                        const CryptString& password);

  // For port 80 there is no tunnel: the user then talks to the proxy itself.
  int Connect(const SocketAddress& destination) override;
  SocketAddress GetRemoteAddress() const override { return destination_; }
  int Close() override;

 private:
  enum class State {
    kStatusLine = 0,
    kAuthenticate = 1,  // In the headers of a 407, looking for a challenge to answer.
    kSkipHeaders = 2,   // One has been answered.
    kErrorHeaders = 3,
    kTunnelHeaders = 4,
    kSkipBody = 5,
    kTunnel = 6,
    kWaitClose = 7,  // The answer needs a new connection.
    kError = 8,      // Also while there is no connection.
  };

  void OnConnectEvent(AsyncSocket* socket) override;
  void OnCloseEvent(AsyncSocket* socket, int error) override;
  void ProcessInput() override;

  bool NeedsTunnel() const;
  void ForgetExchange();
  void SendRequest();

  // These only change the state, and emit nothing. The first two are false when input is lacking.
  bool ReadLine();
  bool SkipBody();
  void ProcessStatusLine(std::string_view line);
  void ProcessHeader(std::string_view line);
  void ProcessChallenge(std::string_view challenge);
  void EndHeaders();
  void EndResponse();

  // The user may destroy the adapter.
  void Fail(int error);

  const SocketAddress proxy_;
  SocketAddress destination_;
  const std::string user_agent_;
  const std::string username_;
  std::string extra_headers_;  // For the next request only.
  const CryptString password_;
  uint32_t body_left_ = 0;
  int deferred_error_ = SocketError::kNone;
  bool expect_close_ = true;
  State state_ = State::kError;
  std::unique_ptr<HttpAuthContext> auth_context_;
  std::string unknown_mechanisms_;
};

}  // namespace base
