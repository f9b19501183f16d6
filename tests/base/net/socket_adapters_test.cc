#include <gtest/gtest.h>

#include "base/deployment.h"
#include "base/net/async_ssl_socket.h"
#include "base/net/logging_socket_adapter.h"
#include "base/net/proxy_socket.h"
#include "tests/support/scripted_socket.h"

namespace base {
namespace {

using std::string_literals::operator""s;

constexpr size_t kChunkSizes[] = {1, 4096};

// An adapter between a scripted far end and a journal.
struct Rig {
  explicit Rig(ProxyType type, const std::string& user = "", const std::string& password = "pw")
      : socket(WrapInProxy(std::unique_ptr<AsyncSocket>(far),
                           {type, SocketAddress("proxy", 3128), user, CryptString(password)},
                           "agent")) {}
  Rig() : socket(std::make_unique<AsyncSSLSocket>(std::unique_ptr<AsyncSocket>(far))) {}

  void Connect(const SocketAddress& destination = SocketAddress("host", 5222)) {
    socket->Connect(destination);
    far->CompleteConnect();
  }
  void Deliver(std::string_view bytes, size_t chunk = 4096) {
    for (size_t at = 0; at < bytes.size(); at += chunk) far->Deliver(bytes.substr(at, chunk));
  }

  test::ScriptedSocket* const far = new test::ScriptedSocket;
  std::unique_ptr<AsyncSocket> socket;
  test::SocketJournal journal{socket.get()};
};

const std::string kRequest =
    "CONNECT host:5222 HTTP/1.0\r\nUser-Agent: agent\r\nHost: host\r\nContent-Length: 0\r\n"
    "Proxy-Connection: Keep-Alive\r\n";
const std::string kAuthorized =
    kRequest + "Authorization: Basic bWU6cHc=\r\nProxy-Authorization: Basic bWU6cHc=\r\n\r\n";
const std::string kChallenge =
    "HTTP/1.1 407 No\r\nProxy-Authenticate: Odd\r\nproxy-authenticate: Basic realm=x\r\n";
const std::string kOk = "HTTP/1.0 200 OK\r\nVia: x\r\n\r\n";
const std::string kSocksOk = "\5\0\0\1\1\2\3\4\0\1"s;

TEST(HttpsProxySocket, HoldsTheUserBackUntilTheTunnelIsOpen) {
  Rig rig(ProxyType::kHttps);
  rig.Connect();
  char byte = 0;
  EXPECT_EQ(rig.socket->Send("x", 1), -1);
  EXPECT_EQ(rig.socket->Recv(&byte, 1), -1);
  EXPECT_TRUE(rig.socket->IsBlocking());
  EXPECT_EQ(rig.socket->GetState(), SocketState::kConnecting);
  EXPECT_EQ(rig.far->TakeSent(), kRequest + "\r\n");
  EXPECT_EQ(rig.far->connects, std::vector{"proxy:3128"s});
  EXPECT_EQ(rig.socket->GetRemoteAddress().ToString(), "host:5222");

  // More than the adapter's buffer takes, so that one Recv joins held bytes and new ones.
  const std::string early = "first" + std::string(1500, '.') + "last";
  rig.Deliver(kOk + early);
  EXPECT_EQ(rig.journal.Take(), "connect read(" + early + ")");
  EXPECT_EQ(rig.socket->GetState(), SocketState::kConnected);
  EXPECT_EQ(rig.socket->Send("x", 1), 1);
  rig.far->SignalCloseEvent(rig.far, SocketError::kReset);
  EXPECT_EQ(rig.journal.Take(), "close(10054)");
}

TEST(HttpsProxySocket, MakesNoTunnelToPort80) {
  Rig rig(ProxyType::kHttps);
  rig.Connect(SocketAddress("host", 80));
  EXPECT_EQ(rig.journal.Take(), "connect");
  EXPECT_EQ(rig.far->TakeSent(), "");
}

TEST(HttpsProxySocket, RefusesADestinationWithALineBreak) {
  Rig rig(ProxyType::kHttps);
  for (const char* host : {"a\r\nEvil: 1", "a\nb", "a\rb"}) {
    EXPECT_EQ(rig.socket->Connect(SocketAddress(host, 443)), -1);
    EXPECT_EQ(rig.socket->GetError(), SocketError::kAddressNotAvailable);
  }
  EXPECT_TRUE(rig.far->connects.empty());
}

TEST(HttpsProxySocket, AnswersAChallengeOnAKeptConnectionBehindTheBody) {
  for (const size_t chunk : kChunkSizes) {
    for (const char* ten : {" 10", "0xA", "  012"}) {
      Rig rig(ProxyType::kHttps, "me");
      rig.Connect();
      rig.far->TakeSent();
      rig.Deliver(
          kChallenge + "Proxy-Connection: keep-alive\nContent-Length:" + ten + "\r\n\r\n1234\n6789",
          chunk);
      EXPECT_EQ(rig.far->TakeSent(), "");
      rig.Deliver("0" + kOk, chunk);
      EXPECT_EQ(rig.far->TakeSent(), kAuthorized);
      EXPECT_EQ(rig.journal.Take(), "connect");
      EXPECT_EQ(rig.far->connects.size(), 1u);
    }
  }
}

TEST(HttpsProxySocket, OtherwiseAnswersOnANewConnectionAndForgetsTheOldBody) {
  for (const auto& [reply, events] :
       {std::pair(kOk, "connect"), std::pair(kChallenge + "\r\n", "close(10013)")}) {
    Rig rig(ProxyType::kHttps, "me");
    rig.Connect();
    rig.far->TakeSent();
    rig.Deliver(kChallenge + "\r\n<html>\nof no stated length\n");
    ASSERT_EQ(rig.far->connects.size(), 2u);
    rig.far->CompleteConnect();
    EXPECT_EQ(rig.far->TakeSent(), kAuthorized);
    rig.Deliver(reply);
    EXPECT_EQ(rig.journal.Take(), events);
  }
}

TEST(HttpsProxySocket, ReportsANewConnectionThatFailsAtOnce) {
  Rig rig(ProxyType::kHttps, "me");
  rig.Connect();
  rig.far->connect_error = SocketError::kAddressNotAvailable;
  rig.Deliver(kChallenge + "\r\n");
  EXPECT_EQ(rig.journal.Take(), "close(10049)");
}

TEST(SocksProxySocket, SpeaksEachStep) {
  const struct {
    std::string user;
    SocketAddress destination;
    std::string answers, sent;
  } kCases[] = {
      {"", {"host", 5222}, "\5\0"s + kSocksOk, "\5\1\0\5\1\0\3\4host\x14\x66"s},
      {"me",
       {"10.0.0.9", 80},
       "\5\2\1\0\5\0\0\3\2xy\0\1"s,
       "\5\2\0\2\1\2me\2pw\5\1\0\1\x0a\0\0\x09\0\x50"s},
      {"",
       {0x01020304, 1},
       "\5\2\1\0\5\0\0\4sixteen byte ip.\0\1"s,
       "\5\1\0\1\0\2pw\5\1\0\1\1\2\3\4\0\1"s},
  };
  for (const auto& test : kCases) {
    for (const size_t chunk : kChunkSizes) {
      Rig rig(ProxyType::kSocks5, test.user);
      rig.Connect(test.destination);
      rig.Deliver(test.answers + "!", chunk);
      EXPECT_EQ(rig.far->TakeSent(), test.sent);
      EXPECT_EQ(rig.journal.Take(), "connect read(!)");
      EXPECT_EQ(rig.socket->GetRemoteAddress(), test.destination);
    }
  }
}

TEST(SocksProxySocket, FailsOnATextThatItsLengthByteCannotCount) {
  for (const size_t size : {255, 256}) {
    const std::string text(size, 'x');
    for (int field = 0; field < 3; ++field) {
      Rig rig(ProxyType::kSocks5, field == 0 ? text : "me", field == 1 ? text : "pw");
      rig.Connect(SocketAddress(field == 2 ? text : "host", 1));
      rig.Deliver("\5\2\1\0"s + kSocksOk);
      EXPECT_EQ(rig.journal.Take(), size == 255 ? "connect" : "close(10013)");
      EXPECT_EQ(rig.far->TakeSent().find("\xff" + text) != std::string::npos, size == 255);
    }
  }
}

TEST(ProxySockets, Fail) {
  const struct {
    ProxyType type;
    std::string reply;
    int socket_error, close_error;
  } kCases[] = {
      {ProxyType::kHttps, "SSH-2.0\r\n", 0, 0},
      {ProxyType::kHttps, "HTTP/1 200 OK\r\n", 0, 0},
      {ProxyType::kHttps, "\r\n", 0, 0},
      {ProxyType::kHttps, "HTTP/1.1 4294967496 Wraps to 200\r\n\r\n", 0, 0},
      {ProxyType::kHttps, "HTTP/1.1 200 " + std::string(1500, 'x') + "\r\n\r\n", 0, 0},
      {ProxyType::kHttps, "HTTP/1.1 403 No\r\nProxy-Authenticate: Basic\r\n\r\n", 0, 0},
      {ProxyType::kHttps, "HTTP/1.1 407 No challenge\r\n\r\n", 0, 0},
      {ProxyType::kHttps, kChallenge + "\r\n", 10013, 10013},
      {ProxyType::kSocks5, "\4\0"s, 10013, 0},
      {ProxyType::kSocks5, "\5\xff", 10013, 0},
      {ProxyType::kSocks5, "\5\2\1\1", 10013, 10013},
      {ProxyType::kSocks5, "\5\2\5\0"s, 10013, 10013},
      {ProxyType::kSocks5, "\5\0\5\5\0\1"s, 10013, 0},
      {ProxyType::kSocks5, "\5\0\4\0\0\1"s, 10013, 0},
      {ProxyType::kSocks5, "\5\0\5\0\0\2"s, 10013, 0},
  };
  for (const auto& test : kCases) {
    for (const size_t chunk : kChunkSizes) {
      SCOPED_TRACE(testing::PrintToString(test.reply));
      Rig rig(test.type);
      rig.Connect();
      rig.Deliver(test.reply, chunk);
      EXPECT_EQ(rig.journal.Take(), "close(" + std::to_string(test.close_error) + ")");
      EXPECT_EQ(rig.socket->GetError(), test.socket_error);
      EXPECT_EQ(rig.socket->GetState(), SocketState::kClosed);
    }
  }
}

TEST(ProxySockets, MayBeDestroyedByTheirOwnEvents) {
  const std::pair<ProxyType, std::string> kCases[] = {
      {ProxyType::kHttps, kOk + "more"},
      {ProxyType::kHttps, "junk\r\nmore\r\n"},
      {ProxyType::kSocks5, "\5\0"s + kSocksOk + "more"},
      {ProxyType::kSocks5, "\5\2\1\1more"},
  };
  for (const auto& [type, reply] : kCases) {
    Rig rig(type);
    rig.Connect();
    rig.socket->SignalConnectEvent.Connect(&rig.journal, [&](auto...) { rig.socket.reset(); });
    rig.socket->SignalCloseEvent.Connect(&rig.journal, [&](auto...) { rig.socket.reset(); });
    EXPECT_FALSE(rig.far->Deliver(reply));
  }
}

TEST(AsyncSSLSocket, OpensOnTheWholeAnswerAndOnNothingElse) {
  const char last = kSslTcpAnswer.back();
  for (const auto& [end, events] : {std::pair(last + "data"s, "connect read(data)"),
                                    std::pair(static_cast<char>(~last) + ""s, "close(0)")}) {
    Rig rig;
    rig.Connect();
    EXPECT_EQ(rig.socket->Send("x", 1), -1);
    EXPECT_EQ(rig.far->TakeSent(), kSslTcpGreeting);
    rig.Deliver(kSslTcpAnswer.substr(0, 78));
    EXPECT_EQ(rig.journal.Take(), "");
    rig.Deliver(end);
    EXPECT_EQ(rig.journal.Take(), events);
  }
}

TEST(LoggingSocketAdapter, ChangesNothing) {
  auto* const far = new test::ScriptedSocket;
  LoggingSocketAdapter socket(std::unique_ptr<AsyncSocket>(far), LogSeverity::kInfo, "label", true);
  test::SocketJournal journal(&socket);
  far->CompleteConnect();
  far->Deliver("in");
  far->SignalWriteEvent(far);
  EXPECT_EQ(journal.Take(), "connect read(in) write");
  EXPECT_EQ(socket.Send("o", 1) + socket.SendTo("ut", 2, {}), 3);
  EXPECT_EQ(far->TakeSent(), "out");
  char byte = 0;
  EXPECT_EQ(socket.RecvFrom(&byte, 1, nullptr), -1);
  EXPECT_TRUE(socket.IsBlocking());
}

}  // namespace
}  // namespace base
