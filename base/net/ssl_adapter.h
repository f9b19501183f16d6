// A socket that passes bytes through until StartSSL, and from then on is a TLS client.
//
// It emits a connect event when the handshake is done. A failure of TLS carries the provider's own
// status as its error. Owner and thread are as for any adapter.

#pragma once

#include <memory>
#include <string_view>

#include "base/net/async_socket_adapter.h"

namespace base {

class SSLAdapter : public AsyncSocketAdapter {
 public:
  static constexpr int kAlreadyStarted = 1247;
  // The one status that is the same on every platform, because users tell it apart.
  static constexpr int kCertificateExpired = static_cast<int>(0x80090328);

  // The adapter of this platform.
  static std::unique_ptr<SSLAdapter> Create(std::unique_ptr<AsyncSocket> socket);

  using AsyncSocketAdapter::AsyncSocketAdapter;

  // Begins the handshake now, or else as soon as the socket is connected, and returns 0 or an
  // error. The server's certificate must be issued for `host_name`. A restartable adapter also
  // secures each connection that it makes after a Close.
  virtual int StartSSL(std::string_view host_name, bool restartable) = 0;

  // The bytes that a Send has taken and the network has not.
  virtual size_t unsent_size() const { return 0; }

  void SetIgnoreBadCert(bool ignore) { ignore_bad_cert_ = ignore; }
  bool ignore_bad_cert() const { return ignore_bad_cert_; }

 private:
  bool ignore_bad_cert_ = false;
};

// Neither provider needs preparing.
inline bool InitializeSSL() { return true; }

}  // namespace base
