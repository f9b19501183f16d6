// While one of these lives, XMPP sockets get a TLS adapter that encrypts nothing, so that a client
// which insists on STARTTLS can talk to a scripted server. Only the cryptography is missing: the
// adapter is the real one, and its handshake is <fake-tls host="..."/>, answered by kAccept.

#pragma once

#include "xmpp/xmpp_socket.h"

namespace test {

class FakeTls {
 public:
  static constexpr char kAccept[] = "<secured/>";
  // The handshake's error after any other answer.
  static constexpr int kBadCertificate = 4711;

  FakeTls();
  FakeTls(const FakeTls&) = delete;
  FakeTls& operator=(const FakeTls&) = delete;
  ~FakeTls();
};

}  // namespace test
