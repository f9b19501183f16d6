/*
 * Runs SocketClient against real servers and proxies of the lab, and checks what arrives, whether
 * the connection comes up and with which error it closes. The first two tests cross proxy routes
 * with plain and TLS connections; the others look at TLS alone: certificates, names, a late start,
 * queued output, the end of the stream and a peer that speaks no TLS. StartSSL normally precedes
 * Connect, and Connect then succeeds only once the handshake has.
 */
#include <gmock/gmock.h>
#include <openssl/err.h>
#include <openssl/ssl.h>

#include <future>

#include "base/net/ssl_adapter.h"
#include "base/text/random.h"
#include "tests/lab/net/client.h"
#include "tests/lab/servers.h"
#include "tests/lab/stream_server.h"

namespace lab {
namespace {

using base::ProxyType;

const int kCertificateRefused = ERR_PACK(ERR_LIB_SSL, 0, SSL_R_CERTIFICATE_VERIFY_FAILED);

TEST(Connection, CarriesDataDirectlyAndThroughEachProxyWithAndWithoutTls) {
  const StreamServer plain, secure(Echo, IssueCertificate());
  const HttpsProxy https, guarded_https("user", "secret");
  const SocksProxy socks, guarded_socks("user", "secret");
  // The empty first entry is the direct route without a proxy.
  const base::ProxyInfo kRoutes[] = {
      {},
      ProxyAt(ProxyType::kHttps, https.port()),
      ProxyAt(ProxyType::kHttps, guarded_https.port(), "user", "secret"),
      ProxyAt(ProxyType::kSocks5, socks.port()),
      ProxyAt(ProxyType::kSocks5, guarded_socks.port(), "user", "secret"),
  };
  const std::string data = base::CreateRandomString(300'000);
  for (const base::ProxyInfo& route : kRoutes) {
    for (const bool tls : {false, true}) {
      // The loop variable is a reference into the array, so the subtraction gives the index of the
      // route.
      SCOPED_TRACE(testing::Message() << "route " << &route - kRoutes << ", TLS " << tls);
      SocketClient client(route);
      if (tls) client.socket().StartSSL(kServerName, false);
      ASSERT_TRUE(client.Connect(tls ? secure.port() : plain.port()));
      // Compared inside EXPECT_TRUE so that a mismatch does not print 300,000 random bytes twice.
      EXPECT_TRUE(client.Exchange(data, data.size()) == data);
    }
  }
}

TEST(Connection, ProxiesRefuseWrongPasswordsAndDeadDestinations) {
  const StreamServer server(Echo, IssueCertificate());
  const HttpsProxy https("user", "secret");
  const SocksProxy socks("user", "secret");
  const uint16_t dead_port = NewPort();
  const struct {
    base::ProxyInfo proxy;
    uint16_t port;
    // Compared with an optional, so 0 demands a close that reported 0; a socket that never closed
    // holds no value and fails the check.
    int error;
  } kCases[] = {
      {ProxyAt(ProxyType::kHttps, https.port()), server.port(), 10013},
      // tinyproxy meets a wrong password with 401, which is no challenge.
      {ProxyAt(ProxyType::kHttps, https.port(), "user", "wrong"), server.port(), 0},
      {ProxyAt(ProxyType::kHttps, https.port(), "user", "secret"), dead_port, 0},
      {ProxyAt(ProxyType::kHttps, dead_port), server.port(), 10061},
      {ProxyAt(ProxyType::kSocks5, socks.port()), server.port(), 0},
      {ProxyAt(ProxyType::kSocks5, socks.port(), "user", "wrong"), server.port(), 10013},
      {ProxyAt(ProxyType::kSocks5, socks.port(), "user", "secret"), dead_port, 0},
  };
  for (const auto& test : kCases) {
    for (const bool tls : {false, true}) {
      SCOPED_TRACE(testing::Message() << "case " << &test - kCases << ", TLS " << tls);
      SocketClient client(test.proxy);
      if (tls) client.socket().StartSSL(kServerName, false);
      EXPECT_FALSE(client.Connect(test.port));
      EXPECT_EQ(client.close_error(), test.error);
    }
  }
}

TEST(Tls, RefusesAFlawedCertificateUnlessToldToIgnoreIt) {
  // An expired certificate has a status of its own, the same as on Windows.
  const struct {
    Flaw flaw;
    int error;
  } kCases[] = {
      {Flaw::kWrongName, kCertificateRefused},
      {Flaw::kExpired, base::SSLAdapter::kCertificateExpired},
      {Flaw::kUnknownAuthority, kCertificateRefused},
  };
  for (const auto& test : kCases) {
    const StreamServer server(Echo, IssueCertificate(test.flaw));
    for (const bool ignore : {false, true}) {
      SCOPED_TRACE(static_cast<int>(test.flaw));
      SocketClient client;
      client.socket().SetIgnoreBadCert(ignore);
      client.socket().StartSSL(kServerName, false);
      EXPECT_EQ(client.Connect(server.port()), ignore);
      // An accepted connection has no close error yet, which value_or turns into 0.
      EXPECT_EQ(client.close_error().value_or(0), ignore ? 0 : test.error);
    }
  }
}

// The wildcard stands for exactly one label: "*.lab.example" covers a.lab.example but not
// a.b.lab.example. An empty name is refused and does not switch the check off.
TEST(Tls, HoldsTheCertificateToExactlyTheNameAskedFor) {
  const struct {
    const char *issued_for, *asked_for;
    bool accepted;
  } kCases[] = {
      {kServerIp, kServerIp, true},
      {"203.0.113.2", kServerIp, false},
      {"*.lab.example", "a.lab.example", true},
      {"*.lab.example", "a.b.lab.example", false},
      {"a.lab.example", ".lab.example", false},
      {kServerName, "", false},
  };
  for (const auto& test : kCases) {
    const StreamServer server(Echo, IssueCertificate(Flaw::kNone, test.issued_for));
    SocketClient client;
    // Only the name to verify varies here; Connect goes to kServerName in every case.
    client.socket().StartSSL(test.asked_for, false);
    EXPECT_EQ(client.Connect(server.port()), test.accepted) << test.asked_for;
  }
}

TEST(Tls, StartsInMidConnectionAndQueuesWhatTheNetworkCannotTakeYet) {
  const Certificate certificate = IssueCertificate();
  std::promise<void> sent;
  const StreamServer server([&](Connection& connection) {
    connection.Write(connection.Read());
    connection.StartTls(certificate);
    // Keeps the server from reading until the client has handed over all its data. The limit lets
    // the server go on if the client gives up before it sets the promise.
    sent.get_future().wait_for(kPatience);
    Echo(connection);
  });
  SocketClient client;
  ASSERT_TRUE(client.Connect(server.port()));
  ASSERT_EQ(client.Exchange("!", 1), "!");
  ASSERT_EQ(client.socket().StartSSL(kServerName, false), 0);
  // Connect consumed the first connect event, so this waits for the one that ends the handshake.
  ASSERT_TRUE(client.AwaitConnectEvent());

  // Seven doublings make 12,798,848 bytes. The odd period keeps the repeats out of step with
  // power-of-two buffers, so a lost or repeated buffer would show.
  std::string data = base::CreateRandomString(99'991);
  while (data.size() < 8'000'000) data += data;
  // Called directly, not through Exchange, to see that a single Send accepts everything while the
  // server is not reading.
  EXPECT_EQ(client.socket().Send(data.data(), data.size()), std::ssize(data));
  sent.set_value();
  EXPECT_TRUE(client.Exchange("", data.size()) == data);
}

TEST(Tls, DeliversWhatTheServerSaidJustBeforeItClosed) {
  // More than one read event takes, so that the end waits behind several.
  const std::string farewell = base::CreateRandomString(200'000);
  const StreamServer server(
      [&](Connection& connection) {
        // Waits for the client's "?", so the farewell follows the handshake and the client's last
        // send.
        connection.Read();
        connection.Write(farewell);
      },
      IssueCertificate());
  SocketClient client;
  // Room for all of it, which the server sends before the client looks.
  client.socket().SetOption(base::SocketOption::kReceiveBufferSize, 1 << 20);
  client.socket().StartSSL(kServerName, false);
  ASSERT_TRUE(client.Connect(server.port()));
  // Exchange would process messages and start reading too early; a bare Send leaves the incoming
  // data untouched.
  client.socket().Send("?", 1);
  // The client looks again only when the records and the end of the stream both wait for it.
  Shell("until ss -Htn state close-wait | grep -q .; do sleep 0.01; done");

  // No amount of data reaches SIZE_MAX, so only the close ends this wait, and the farewell must be
  // complete by then.
  EXPECT_TRUE(client.Exchange("", SIZE_MAX) == farewell);
  EXPECT_EQ(client.close_error(), 0);
}

TEST(Tls, FailsAgainstAServerThatSpeaksSomethingElse) {
  // Without a certificate the server talks in the clear: it reads the client's first handshake
  // bytes and answers them with text.
  const StreamServer server([](Connection& connection) {
    connection.Read();
    connection.Write("HTTP/1.0 400 What?\r\n\r\n");
  });
  SocketClient client;
  client.socket().StartSSL(kServerName, false);
  EXPECT_FALSE(client.Connect(server.port()));
  // Checks just the library part of the code, which shows that the error came from TLS and not
  // from the network.
  EXPECT_EQ(ERR_GET_LIB(client.close_error().value()), ERR_LIB_SSL);
}

}  // namespace
}  // namespace lab
