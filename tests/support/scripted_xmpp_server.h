// An XMPP server that plays a LoginScript and then says what the test tells it to. It listens on
// loopback, and talks to the client that connected last. While it lives, TLS is a FakeTls.
//
//   test::ScriptedXmppServer server;                       // Real sockets, on its own thread.
//   test::ScriptedXmppServer server(simulation.thread());  // The in-memory network.
//
//   server.AutoReply("jabber:iq:roster", "<iq type='result' id='$ID'/>");
//   ... log in to server.address() ...
//   server.Send("<message from='bob@example.org'><body>hi</body></message>");
//   EXPECT_EQ(server.NextStanza(), "<presence/>");
//
// Any thread may call it. The operations that wait are for a server with its own thread; in a
// simulation, run that and then call TakeStanzas.

#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "base/net/async_socket.h"
#include "base/thread/thread.h"
#include "tests/support/login_script.h"

namespace test {

class ScriptedXmppServer : private base::HasSlots {
 public:
  static constexpr int kDefaultWaitMs = 60'000;

  explicit ScriptedXmppServer(base::Thread* thread = nullptr);
  ~ScriptedXmppServer() override;

  const base::SocketAddress& address() const { return address_; }

  // For the connections that come from now on.
  void SetScript(const LoginScript& script);
  // Answers each stanza that contains `needle`, and keeps it from the test. The rule that was added
  // last wins; an empty `reply` only swallows. "$ID", "$TO" and "$JID" stand for the stanza's id
  // and addressee, and for the client.
  void AutoReply(std::string_view needle, std::string_view reply);
  void ClearAutoReplies();

  // Literal text.
  void Send(std::string_view text);
  // Closes the connection, once what was sent has left, without ending the stream.
  void Hangup();
  // A server that is not reading lets the client's output back up.
  void SetReading(bool reading);

  // What the client sent after its log-in, literally. "</stream:stream>" counts as a stanza, and is
  // answered in kind before the server hangs up.
  std::vector<std::string> TakeStanzas();
  // Waits for one; empty when none came.
  std::string NextStanza(int wait_ms = kDefaultWaitMs);
  // All that the client sent up to its session request, piece by piece.
  std::vector<std::string> login_transcript() const;
  // Until the last piece of the log-in so far contains `needle`.
  bool WaitForLoginPiece(std::string_view needle, int wait_ms = kDefaultWaitMs);

  bool connected() const;
  bool WaitForDisconnect(int wait_ms = kDefaultWaitMs);

 private:
  struct Connection;
  struct Rule {
    std::string needle;
    std::string reply;
  };

  void Listen();
  void Accept();
  void Read();
  void OnPiece(std::string piece);
  bool ApplyRules(const std::string& stanza);
  void Flush();
  void SetConnection(std::unique_ptr<Connection> connection);

  const FakeTls tls_;
  const std::unique_ptr<base::Thread> own_thread_;
  base::Thread* const thread_;
  base::SocketAddress address_;

  // These belong to `thread_`.
  LoginScript script_;
  std::vector<Rule> rules_;
  bool reading_ = true;
  std::unique_ptr<base::AsyncSocket> listener_;
  std::unique_ptr<Connection> connection_;

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::string> stanzas_;
  std::vector<std::string> login_transcript_;
  bool connected_ = false;
};

}  // namespace test
