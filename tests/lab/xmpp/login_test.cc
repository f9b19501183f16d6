// A client on its own thread against Prosody, over real TLS.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <mutex>

#include "tests/lab/lab.h"
#include "tests/lab/prosody.h"
#include "xmpp/constants.h"
#include "xmpp/xmpp_task.h"
#include "xmpp/xmpp_thread.h"

namespace xmpp {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using State = XmppEngine::State;

// The resource is fixed, so two users of one account claim the same full address; the test of the
// conflict depends on that. PLAIN is not allowed here as such, yet the login over TLS is expected
// to use it.
XmppClientSettings SettingsFor(const std::string& account, const lab::Prosody& prosody) {
  return {.user = account,
          .host = lab::kServerName,
          .password = base::CryptString(lab::Prosody::Password(account)),
          .resource = "lab",
          .use_tls = true,
          .server = base::SocketAddress(lab::kServerName, prosody.port(), /*resolve=*/true),
          .allow_plain = false};
}

// Logs in, and keeps a diary of what happens.
class User : public base::HasSlots {
 public:
  explicit User(const XmppClientSettings& settings) {
    // The slots are connected before the thread starts, so no change of state can slip by unnoted.
    thread_.SignalStateChange.Connect(this, &User::OnStateChange);
    thread_.SignalCloseEvent.Connect(this, [this](int) { Note("lost"); });
    thread_.Login(settings);
    thread_.Start();
  }

  // The pump belongs to the client's thread, so the call is carried over to it. The stanza is
  // captured by reference and must live until Invoke returns.
  void Send(const XmlElement& stanza) {
    thread_.Invoke([&] { thread_.pump()->SendStanza(stanza); });
  }

  // Goes past XmlElement and its escaping, for texts that must reach the server exactly as
  // written.
  void SendRaw(const std::string& text) {
    thread_.Invoke([&] { thread_.client()->SendRaw(text); });
  }

  void LogOut() { thread_.Disconnect(); }

  testing::AssertionResult Await(const std::string& entry) {
    const auto noted = [&] { return diary().find(entry + '\n') != std::string::npos; };
    if (lab::WaitFor(noted)) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "no \"" << entry << "\" in:\n" << diary();
  }

  std::string diary() {
    const std::lock_guard lock(mutex_);
    return diary_;
  }

  // The trace has no lock. It is written on the client's thread, so it is read there as well, and
  // the result is empty when the call cannot be made.
  std::string trace() {
    return thread_.InvokeOr("", [this] { return trace_; });
  }

 private:
  class Inbox : public XmppTask {
   public:
    Inbox(XmppClient* client, User* user) : XmppTask(client, HandlerLevel::kAll), user_(user) {}

    // Notes a stanza as its sender, a colon and its text. A request of type "get" is left
    // unhandled, so that the client itself refuses it; the test of the stranger's request lives on
    // those refusals. An error is noted under its id first and then like the others.
    bool HandleStanza(const XmlElement& stanza) override {
      if (stanza.Attr(QN_TYPE) == STR_GET) return false;
      if (stanza.Attr(QN_TYPE) == STR_ERROR) user_->Note("refused " + stanza.Attr(QN_ID));
      user_->Note(stanza.Attr(QN_FROM) + ": " + stanza.TextNamed(QN_BODY) +
                  stanza.TextNamed(QN_STATUS));
      return true;
    }

   private:
    // The task has nothing to do at its start and stays blocked, so it remains in place to be
    // offered stanzas.
    int ProcessStart() override { return kBlocked; }

    User* const user_;
  };

  void OnStateChange(State state) {
    XmppClient* client = thread_.client();
    if (state == State::kStart) {
      // Connected at the first state, before the login, so that the trace holds the whole
      // exchange.
      client->SignalLogOutput.Connect(this, [this](std::string_view bytes) { trace_ += bytes; });
    } else if (state == State::kOpen) {
      base::Task::Launch(std::make_unique<Inbox>(client, this));
      Note("open");
    } else if (state == State::kClosed) {
      // The number is the client's error: 0 after an ordinary logout, 4 after a wrong password and
      // 2 when another login takes the address, as the tests below expect.
      Note("closed " + std::to_string(static_cast<int>(client->GetError())));
    }
  }

  void Note(const std::string& entry) {
    const std::lock_guard lock(mutex_);
    diary_ += entry + '\n';
  }

  std::mutex mutex_;
  std::string diary_;
  std::string trace_;
  // Declared last and so destroyed first, since its slots write to the members above.
  XmppThread thread_;
};

XmlElement ToBob(const QName& kind, const QName& child, const std::string& text) {
  XmlElement stanza(kind);
  stanza.AddAttr(QN_TO, "bob@lab.example/lab").AddTextChild(child, text);
  return stanza;
}

// Bob stays online throughout and is the witness for each route: he greets Alice, and her last
// words must reach him although she logs out right after sending them.
TEST(XmppLabTest, LogsInDirectlyAndThroughBothProxiesAndSaysItsLastWords) {
  lab::Prosody prosody;
  lab::HttpsProxy https("gate", "sesame");
  lab::SocksProxy socks("gate", "sesame");
  User bob(SettingsFor("bob", prosody));
  ASSERT_TRUE(bob.Await("open"));

  const struct {
    std::string name;
    base::ProxyType type;
    const lab::Server* proxy;
  } kRoutes[] = {{"direct", base::ProxyType::kNone, nullptr},
                 {"https", base::ProxyType::kHttps, &https},
                 {"socks", base::ProxyType::kSocks5, &socks}};
  for (const auto& route : kRoutes) {
    SCOPED_TRACE(route.name);
    XmppClientSettings settings = SettingsFor("alice", prosody);
    settings.use_proxy = route.proxy != nullptr;
    settings.proxy_type = route.type;
    settings.proxy_address =
        base::SocketAddress(lab::kServerName, route.proxy ? route.proxy->port() : 0,
                            /*resolve=*/true);
    settings.proxy_user = "gate";
    if (route.proxy) {
      // Shows that the proxy is really on the way, and that its refusal is not met with silence.
      settings.proxy_password = base::CryptString("barley");
      // The temporary user is destroyed at the end of this statement, so it is gone before Alice
      // logs in with the right password.
      EXPECT_TRUE(User(settings).Await("lost"));
    }
    settings.proxy_password = base::CryptString("sesame");

    User alice(settings);
    ASSERT_TRUE(alice.Await("open"));
    XmlElement greeting(QN_MESSAGE);
    bob.Send(greeting.AddAttr(QN_TO, "alice@lab.example/lab").AddTextChild(QN_BODY, "hello"));
    EXPECT_TRUE(alice.Await("bob@lab.example/lab: hello"));
    alice.Send(ToBob(QN_MESSAGE, QN_BODY, "bye, " + route.name));
    alice.LogOut();
    EXPECT_TRUE(alice.Await("closed 0"));
    // The element appears empty in the trace: the login took place, but the trace leaves the
    // credentials out.
    EXPECT_THAT(alice.trace(), HasSubstr("mechanism=\"PLAIN\"></auth>"));
    // An ordinary logout is noted as "closed 0" and must not be taken for a lost connection as
    // well.
    EXPECT_THAT(alice.diary(), Not(HasSubstr("lost")));
    EXPECT_TRUE(bob.Await("alice@lab.example/lab: bye, " + route.name));
  }
}

TEST(XmppLabTest, HostileTextsArriveAsTextAndKeepTheStreamOpen) {
  lab::Prosody prosody;
  User alice(SettingsFor("alice", prosody));
  User bob(SettingsFor("bob", prosody));
  ASSERT_TRUE(alice.Await("open") && bob.Await("open"));

  const std::string injection = "]]></status></presence><message><![CDATA[";
  // The byte 0x01 is forbidden in XML and 0xFF is not UTF-8. Each is replaced by U+FFFD on its
  // own, so two of them arrive between the letters.
  alice.Send(ToBob(QN_MESSAGE, QN_BODY, "a\x01\xFFz"));
  // The outer CDATA markers vanish on the way. Those inside arrive as plain text and neither end
  // the presence nor begin a message.
  alice.Send(ToBob(QN_PRESENCE, QN_STATUS, "<![CDATA[" + injection + "]]>"));
  EXPECT_TRUE(bob.Await(": a\xEF\xBF\xBD\xEF\xBF\xBDz"));
  EXPECT_TRUE(bob.Await(": " + injection));

  XmlElement deep = ToBob(QN_MESSAGE, QN_BODY, "too deep");
  XmlElement* innermost = &deep;
  for (int i = 0; i < 200; ++i) innermost = &innermost->AddChild(QN_THREAD);
  alice.Send(deep);
  // Sent after the deep stanza on the same stream. Once it has arrived, the other one would have
  // been noted already, so its absence from the diary is no matter of timing.
  alice.Send(ToBob(QN_MESSAGE, QN_BODY, "still there"));
  EXPECT_TRUE(bob.Await(": still there"));
  EXPECT_THAT(bob.diary(), Not(HasSubstr("too deep")));
}

// The server passes on what it does not take back: "xml:" names with a declaration of their
// namespace, and stanzas that its own escaping has swollen beyond its limit.
TEST(XmppLabTest, TheEchoOfAStrangersRequestKeepsTheStreamOpen) {
  lab::Prosody prosody;
  User alice(SettingsFor("alice", prosody));
  User bob(SettingsFor("bob", prosody));
  ASSERT_TRUE(alice.Await("open") && bob.Await("open"));
  // The quotes and the payload go out unescaped, so the id and the payload must not break the tag
  // themselves.
  const auto ask = [&](const std::string& id, const std::string& payload) {
    alice.SendRaw("<iq type='get' to='bob@lab.example/lab' id='" + id + "'>" + payload + "</iq>");
  };

  ask("attribute", "<q xmlns='x' xml:odd='1'/>");
  ask("element", "<q xmlns='x'><xml:odd><r/></xml:odd></q>");
  // The server holds a long tag back until as many bytes again have come.
  ask(std::string(80'000, '>'), "<q xmlns='x'/>");
  // Escaped as "&gt;", the 200,000 characters grow to 800,000.
  ask("long", "<q xmlns='x'>" + std::string(200'000, '>') + "</q>");
  ask("last", "<q xmlns='x'/>");
  // Each refusal has crossed the server with the payload it quotes, and "last" shows that the
  // stream has outlived them all. The request with the huge id is not awaited.
  for (const std::string id : {"attribute", "element", "long", "last"}) {
    ASSERT_TRUE(alice.Await("refused " + id));
  }
}

TEST(XmppLabTest, AWrongPasswordAConflictAndADeadServerAreEachReported) {
  lab::Prosody prosody;
  XmppClientSettings wrong = SettingsFor("alice", prosody);
  wrong.password = base::CryptString("guess");
  EXPECT_TRUE(User(wrong).Await("closed 4"));

  User first(SettingsFor("alice", prosody));
  ASSERT_TRUE(first.Await("open"));
  User second(SettingsFor("alice", prosody));
  // The newer login wins, and the older one is told so by an error of its stream.
  ASSERT_TRUE(second.Await("open"));
  EXPECT_TRUE(first.Await("closed 2"));

  // A server that dies says no farewell, so this is noted as "lost" and not as "closed" with an
  // error.
  prosody.Kill();
  EXPECT_TRUE(second.Await("lost"));
}

TEST(XmppLabTest, AnImpostorNeverSeesThePassword) {
  lab::Prosody impostor({.certificate_flaw = lab::Flaw::kWrongName});
  User alice(SettingsFor("alice", impostor));
  EXPECT_TRUE(alice.Await("lost"));
  // The login must stop at the certificate, before the client has so much as named a mechanism.
  EXPECT_THAT(alice.trace(), Not(HasSubstr("<auth")));
}

}  // namespace
}  // namespace xmpp
