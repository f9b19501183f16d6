// The client, its socket and its thread against the scripted server.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <future>

#include "tests/support/scripted_xmpp_server.h"
#include "tests/support/simulation.h"
#include "tests/support/stream_splitter.h"
#include "xmpp/constants.h"
#include "xmpp/xmpp_socket.h"
#include "xmpp/xmpp_thread.h"

namespace xmpp {
namespace {

using ::testing::Contains;
using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using Error = XmppEngine::Error;
using State = XmppEngine::State;
using Script = test::LoginScript;

// What the client opens each stream with. A log-in over TLS sends it three times: at first, after
// the handshake and after the authentication.
constexpr char kHeader[] =
    R"(<stream:stream to="example.org" xml:lang="en" version="1.0" )"
    R"(xmlns:stream="http://etherx.jabber.org/streams" xmlns="jabber:client">)";

std::string Auth(const std::string& mechanism, const std::string& text) {
  return R"(<auth xmlns="urn:ietf:params:xml:ns:xmpp-sasl" mechanism=")" + mechanism + "\">" +
         text + "</auth>";
}

XmppClientSettings AliceAt(const base::SocketAddress& server) {
  return {.user = "alice",
          .host = "example.org",
          .password = base::CryptString("secret"),
          .resource = "desk",
          .use_tls = true,
          .server = server};
}

XmlElement Message(size_t body_size) {
  XmlElement message(QN_MESSAGE);
  message.AddTextChild(QN_BODY, std::string(body_size, 'x'));
  return message;
}

// What an XmppThread does, in a simulation.
struct Connection : base::HasSlots, private XmppPumpNotify {
  // Runs long enough for any log-in to end.
  void Login() {
    StartLogin();
    simulation.RunFor(1'000);
  }

  // Each log-in makes a new socket and gives it to the pump, so `socket` is only a view of the
  // latest one. A test that wants more of its signals must connect them after this call. The
  // socket also knows `lingering`, where tests look for it after a log-out until the server has
  // closed or the patience has run out.
  void StartLogin() {
    auto owned = std::make_unique<XmppSocket>(settings, &lingering);
    socket = owned.get();
    // The codes pile up over all log-ins, so a test that looks at one of several clears them
    // first.
    socket->SignalCloseEvent.Connect(this, [this](int code) { socket_errors.push_back(code); });
    pump.Login(settings, std::move(owned));
  }

  // The traces are connected at kStart, before anything is sent, and the errors are read at
  // kClosed, while the client can still be asked. If there is no client by then, `error` keeps its
  // former value.
  void OnStateChange(State state) override {
    states.push_back(state);
    XmppClient* client = pump.client();
    if (state == State::kStart) {
      client->SignalLogInput.Connect(this, [this](auto bytes) { received += bytes; });
      client->SignalLogOutput.Connect(this, [this](auto bytes) { sent += bytes; });
    } else if (state == State::kClosed && client) {
      error = client->GetError();
      if (client->GetStreamError()) stream_error = client->GetStreamError()->FirstElementName();
    }
  }

  // The order of these members matters. The server, `lingering` and the pump are built on the
  // simulation's thread, and `settings` on the server's address. Destruction runs backwards, so
  // the pump goes first, while all that it refers to still exists.
  test::Simulation simulation;
  test::ScriptedXmppServer server{simulation.thread()};
  XmppClientSettings settings = AliceAt(server.address());
  std::vector<State> states;
  std::vector<int> socket_errors;
  Error error = Error::kNone;
  QName stream_error;
  std::string sent;
  std::string received;
  XmppSocket* socket = nullptr;
  LingeringSockets lingering{simulation.thread()};
  XmppPump pump{simulation.thread(), this};
};

class ConnectionTest : public ::testing::Test, public Connection {};

// Two rounds on one pump show that nothing of the first log-in is left over: the ids of the
// requests start at 0 again, and the transcript holds the latest log-in alone.
TEST_F(ConnectionTest, LogsInAndOutTwice) {
  for (int round = 0; round < 2; ++round) {
    states.clear();
    int handshakes = 0;
    StartLogin();
    // The socket exists, but the simulation has not run since, so the handshake cannot have been
    // missed.
    socket->SignalSSLConnected.Connect(this, [&] { ++handshakes; });
    simulation.RunFor(1'000);
    EXPECT_EQ(handshakes, 1);
    EXPECT_THAT(
        server.login_transcript(),
        ElementsAre(kHeader, R"(<starttls xmlns="urn:ietf:params:xml:ns:xmpp-tls"/>)",
                    R"(<fake-tls host="example.org"/>)", kHeader,
                    Auth("PLAIN", "AGFsaWNlAHNlY3JldA=="), kHeader,
                    R"(<iq type="set" id="0"><bind xmlns="urn:ietf:params:xml:ns:xmpp-bind">)"
                    R"(<resource>desk</resource></bind></iq>)",
                    R"(<iq type="set" id="1">)"
                    R"(<session xmlns="urn:ietf:params:xml:ns:xmpp-session"/></iq>)"));
    ASSERT_THAT(states, ElementsAre(State::kStart, State::kOpening, State::kOpen));
    EXPECT_EQ(pump.client()->FullJid().Str(), "alice@example.org/desk");
    EXPECT_EQ(socket->state(), AsyncSocket::State::kTlsOpen);

    pump.Disconnect();
    // The second call must do nothing: a single kClosed and a single end tag follow.
    pump.Disconnect();
    simulation.RunFor(100);
    EXPECT_THAT(states, ElementsAre(State::kStart, State::kOpening, State::kOpen, State::kClosed));
    EXPECT_EQ(error, Error::kNone);
    EXPECT_THAT(server.TakeStanzas(), ElementsAre("</stream:stream>"));
    EXPECT_TRUE(lingering.empty());
    EXPECT_THAT(socket_errors, IsEmpty());
  }
}

TEST_F(ConnectionTest, TraceHoldsEverythingButTheCredentials) {
  Login();
  // The trace keeps the element and drops its text, so the next header follows the empty auth
  // directly.
  EXPECT_THAT(sent, HasSubstr(Auth("PLAIN", "") + kHeader));
  EXPECT_THAT(sent, Not(HasSubstr("AGFsaWNl")));
  EXPECT_THAT(received, HasSubstr("<jid>alice@example.org/desk</jid>"));
  // The name of the tag alone does not hide its text: an auth element of another namespace stays
  // readable.
  pump.client()->SendRaw("<auth xmlns='other'>shown</auth>");
  EXPECT_THAT(sent, HasSubstr(">shown<"));
}

TEST_F(ConnectionTest, SingleSignOnSendsTheAccountAndNoPassword) {
  settings.mechanism = XmppClientSettings::kSingleSignOn;
  // Without a resource the bind request has no child, which the check for the self-closed bind
  // element sees.
  settings.resource.clear();
  Login();
  EXPECT_EQ(states.back(), State::kOpen);
  EXPECT_THAT(server.login_transcript(), Contains(Auth("TAMU-SSO", "YWxpY2VAZXhhbXBsZS5vcmc=")));
  EXPECT_THAT(server.login_transcript(), Contains(HasSubstr("xmpp-bind\"/></iq>")));
  EXPECT_THAT(sent, HasSubstr(Auth("TAMU-SSO", "")));
}

TEST(EngineErrorTest, EachFaultOfTheServerGivesItsError) {
  // Each case replaces `from` in one line of the script, or the whole line.
  const struct {
    // The pointer to member picks the line of the script to spoil. For example, "starttls" turned
    // into "compression" in `features` makes a server that offers no TLS, and a client that wants
    // TLS must then end with kTls instead of going on in plain text.
    std::string Script::*line;
    const char* from;
    const char* to;
    Error error;
  } kCases[] = {
      {&Script::header, nullptr, "HTTP/1.1 400 Bad Request\r\n", Error::kXml},
      {&Script::header, "<stream:stream", "<unbound:stream", Error::kXml},
      {&Script::features, "</mechanisms>", "</mismatched>", Error::kXml},
      {&Script::session, "/>", "/><message><a:b/></message>", Error::kXml},
      {&Script::features, nullptr, "<stream:error/>", Error::kStream},
      {&Script::session, "/>", "/><stream:error/>", Error::kStream},
      {&Script::header, " id='s1'", "", Error::kVersion},
      {&Script::header, "version='1.0'>", "version='0.9'>", Error::kVersion},
      {&Script::header, "jabber:client", "jabber:server", Error::kVersion},
      {&Script::header, "<stream:stream", "<stream:river", Error::kVersion},
      {&Script::features, nullptr, "<message/>", Error::kVersion},
      {&Script::features_after_auth, nullptr, "<message/>", Error::kVersion},
      {&Script::auth, "success", "failure", Error::kUnauthorized},
      {&Script::auth, "success", "challenge", Error::kUnauthorized},
      {&Script::features, "starttls", "compression", Error::kTls},
      {&Script::starttls, "proceed", "failure", Error::kTls},
      {&Script::features, "mechanisms", "machines", Error::kAuth},
      {&Script::features, "PLAIN", "plain", Error::kAuth},
      {&Script::auth, "xmpp-sasl", "xmpp-tls", Error::kAuth},
      {&Script::features_after_auth, "<bind", "<tie", Error::kBind},
      {&Script::features_after_auth, "<session", "<sitting", Error::kBind},
      {&Script::bind, "$JID", "alice@example.org", Error::kBind},
      {&Script::bind, "<jid>$JID</jid>", "", Error::kBind},
      {&Script::bind, nullptr, "<iq type='result' id='$ID'><error code='405'/></iq>", Error::kBind},
      {&Script::bind, nullptr, "<iq type='error' id='$ID'><error code='409'/></iq>", Error::kBind},
      {&Script::session, "result", "error", Error::kBind},
      {&Script::auth, nullptr, "</stream:stream>", Error::kDocumentClosed},
      {&Script::session, "/>", "/></stream:stream>", Error::kDocumentClosed},
      {&Script::auth, nullptr,
       "<failure xmlns='urn:ietf:params:xml:ns:xmpp-sasl'><missing-username xmlns='dadev:auth'/>"
       "</failure>",
       Error::kMissingUsername},
      {&Script::bind, nullptr, "<iq type='error' id='$ID'><error code='405'/></iq>",
       Error::kBindRefused},
  };
  for (const auto& c : kCases) {
    Script script;
    script.*c.line = c.from ? test::ReplaceAll(script.*c.line, c.from, c.to) : c.to;
    SCOPED_TRACE(script.*c.line);
    // Each case gets a fresh one, since states and errors pile up in it.
    Connection connection;
    connection.server.SetScript(script);
    connection.Login();
    EXPECT_EQ(connection.error, c.error);
    // Even a fault in the answer about the session, the last step, comes before kOpen. The engine
    // finds these faults itself and closes, so the socket has no error to report.
    EXPECT_THAT(connection.states, ElementsAre(State::kStart, State::kOpening, State::kClosed));
    EXPECT_THAT(connection.socket_errors, IsEmpty());
    EXPECT_FALSE(connection.server.connected());
    // Where TLS cannot be had, the credentials must not have gone out.
    if (c.error == Error::kTls) {
      EXPECT_THAT(connection.server.login_transcript(), Each(Not(HasSubstr("<auth"))));
    }
  }
}

TEST_F(ConnectionTest, StreamErrorCanBeReadWhenClosedIsReported) {
  Login();
  server.Send(
      "<stream:error><conflict xmlns='urn:ietf:params:xml:ns:xmpp-streams'/></stream:error>");
  server.Hangup();
  simulation.RunFor(100);
  // The stream error arrives first and ends the client, so the hang-up behind it is not reported
  // as an error of the socket. OnStateChange copied `stream_error` during the change to kClosed,
  // so it could be read at that moment.
  EXPECT_EQ(error, Error::kStream);
  EXPECT_EQ(stream_error, QN_XSTREAM_CONFLICT);
  EXPECT_THAT(socket_errors, IsEmpty());
}

TEST_F(ConnectionTest, PasswordCrossesAPlainStreamOnlyWhenAllowed) {
  settings.use_tls = false;
  settings.allow_plain = false;
  Login();
  EXPECT_EQ(error, Error::kAuth);
  // The engine gives up once it has read the features: its header is all that was sent.
  EXPECT_THAT(server.login_transcript(), ElementsAre(kHeader));

  settings.allow_plain = true;
  Login();
  // `error` still holds kAuth from the first attempt, so the state has to show the success.
  EXPECT_EQ(states.back(), State::kOpen);
  EXPECT_THAT(server.login_transcript(), Each(Not(HasSubstr("tls"))));

  // The one way in which the engine hears of a socket's end.
  EXPECT_TRUE(socket->Close());
  EXPECT_EQ(error, Error::kConnectionClosed);
}

TEST_F(ConnectionTest, NothingFollowsAFailedHandshake) {
  // An unexpected answer to the fake handshake counts as a bad certificate. The handshake must
  // stay the last line of the transcript, which means that neither a header nor a password went to
  // a server that has not proved its name.
  server.SetScript({.handshake = "<forged/>"});
  Login();
  EXPECT_THAT(socket_errors, ElementsAre(test::FakeTls::kBadCertificate));
  EXPECT_THAT(server.login_transcript().back(), HasSubstr("<fake-tls"));
}

TEST_F(ConnectionTest, AServerThatHangsUpIsReported) {
  for (const bool use_tls : {false, true}) {
    settings.use_tls = use_tls;
    socket_errors.clear();
    Login();
    server.Hangup();
    simulation.RunFor(100);
    // There is one report, with TLS in between or without. The engine is not told and stays open
    // until Disconnect is called.
    EXPECT_EQ(socket_errors.size(), 1u) << use_tls;
    EXPECT_EQ(states.back(), State::kOpen);
    pump.Disconnect();
    // With the peer gone there is nothing left to wait for, so no time has to pass.
    simulation.RunFor(0);
    EXPECT_TRUE(lingering.empty());
  }
}

TEST_F(ConnectionTest, ARefusedConnectIsReported) {
  // The host stays the same; only the port is one where nobody listens.
  settings.server.SetPort(9);
  Login();
  EXPECT_THAT(socket_errors, ElementsAre(base::SocketError::kRefused));
}

TEST_F(ConnectionTest, AConnectThatFailsAtOnceIsReportedAndEndsTheClient) {
  // Fails inside the call to Connect and not by a later event. StartSSL reports success, so the
  // connect is the only thing that goes wrong.
  struct Unreachable : base::SSLAdapter {
    using SSLAdapter::SSLAdapter;
    int StartSSL(std::string_view, bool) override { return 0; }
    int Connect(const base::SocketAddress&) override {
      return Refuse(base::SocketError::kNetworkUnreachable);
    }
  };
  // The server's FakeTls puts the real factory back.
  XmppSocket::SetTlsFactory([](auto inner) -> std::unique_ptr<base::SSLAdapter> {
    return std::make_unique<Unreachable>(std::move(inner));
  });
  Login();
  EXPECT_THAT(socket_errors, ElementsAre(base::SocketError::kNetworkUnreachable));
  // kOpening is missing because the connection never came up. The code reaches the owner through
  // the signal of the socket, while `error` stays as it was.
  EXPECT_THAT(states, ElementsAre(State::kStart, State::kClosed));
  EXPECT_EQ(error, Error::kNone);
}

TEST_F(ConnectionTest, ATlsAdapterThatCannotStartEndsTheLogIn) {
  struct Broken : base::SSLAdapter {
    using SSLAdapter::SSLAdapter;
    // Any result but 0 is a failure. The server has agreed to TLS by then, so the client can
    // neither go on in plain text nor wait for a handshake, and it has to end the log-in.
    int StartSSL(std::string_view, bool) override { return 1; }
  };
  XmppSocket::SetTlsFactory([](auto inner) -> std::unique_ptr<base::SSLAdapter> {
    return std::make_unique<Broken>(std::move(inner));
  });
  Login();
  EXPECT_EQ(error, Error::kTls);
  EXPECT_THAT(server.login_transcript().back(), HasSubstr("<starttls"));
}

TEST_F(ConnectionTest, DisconnectRightAfterLoginNeverConnects) {
  StartLogin();
  // The simulation has not run yet, so the log-out overtakes the connect, and the server must see
  // nothing at all.
  pump.Disconnect();
  simulation.RunFor(100);
  EXPECT_THAT(states, ElementsAre(State::kStart, State::kClosed));
  EXPECT_THAT(server.login_transcript(), IsEmpty());
  EXPECT_TRUE(pump.AllChildrenDone());
}

TEST_F(ConnectionTest, ProxyFieldsCountOnlyWhenAskedFor) {
  // Nobody answers at the proxy's address, so a log-in that opens has gone directly to the server,
  // and one that uses the proxy gives a socket error. An unknown type of proxy counts as none,
  // even with use_proxy set.
  settings.proxy_address = base::SocketAddress("127.0.0.1", 9);
  const struct {
    bool use_proxy;
    base::ProxyType type;
    bool direct;
  } kCases[] = {{false, base::ProxyType::kSocks5, true},
                {true, base::ProxyType::kUnknown, true},
                {true, base::ProxyType::kHttps, false},
                {true, base::ProxyType::kSocks5, false}};
  for (const auto& c : kCases) {
    settings.use_proxy = c.use_proxy;
    settings.proxy_type = c.type;
    socket_errors.clear();
    Login();
    EXPECT_EQ(states.back() == State::kOpen, c.direct);
    EXPECT_EQ(socket_errors.empty(), c.direct);
    pump.Disconnect();
  }
}

TEST_F(ConnectionTest, ALogOutDeliversTheBacklogToASlowServer) {
  constexpr size_t kMessages = 100;
  for (const bool use_tls : {false, true}) {
    settings.use_tls = use_tls;
    Login();
    server.SetReading(false);
    // These are 5 MB of bodies for a server that reads nothing, so the log-out comes while a
    // backlog still waits in the client.
    for (size_t i = 0; i < kMessages; ++i) pump.SendStanza(Message(50'000));
    pump.Disconnect();
    // Half the patience goes by without progress, which must not yet cost any message.
    simulation.RunFor(LingeringSockets::kPatienceWithBacklogMs / 2);
    server.SetReading(true);
    ASSERT_TRUE(simulation.RunUntil([&] { return lingering.empty(); }));
    // The 100 messages and the end tag that was sent behind them make 101.
    EXPECT_EQ(server.TakeStanzas().size(), kMessages + 1) << use_tls;
  }
}

TEST_F(ConnectionTest, TheNextLogInWaitsUntilTheServerHasReadTheLastConnection) {
  Login();
  server.SetReading(false);
  pump.SendStanza(Message(1));
  pump.Disconnect();
  // The old connection still lingers, since the server has not read its last message. The new
  // log-in has to hold back until that is settled, and half the patience is too short for the old
  // one to be given up.
  StartLogin();
  simulation.RunFor(LingeringSockets::kPatienceMs / 2);
  server.SetReading(true);
  ASSERT_TRUE(simulation.RunUntil([&] { return states.back() == State::kOpen; }));
  EXPECT_THAT(server.TakeStanzas(), ElementsAre(HasSubstr("<message"), "</stream:stream>"));
}

TEST_F(ConnectionTest, AStoppedThreadLingersOnlyUntilTheServerCloses) {
  Login();
  pump.Disconnect();
  simulation.thread()->Stop();
  // The stopped thread runs no more tasks, so the pump's are run by hand to bring the log-out to
  // the socket.
  pump.RunTasks();
  ASSERT_FALSE(lingering.empty());
  const uint32_t start = base::Time();
  // This waits without the loop of the thread. That it takes less than kPatienceMs shows that the
  // server's close ended the wait and not the time limit.
  lingering.Finish();
  EXPECT_THAT(server.TakeStanzas(), ElementsAre("</stream:stream>"));
  EXPECT_LT(base::TimeDiff(base::Time(), start), LingeringSockets::kPatienceMs);
}

TEST_F(ConnectionTest, AServerThatNeverReadsAgainIsGivenUp) {
  // A body of one byte leaves no backlog, so only the server's close is awaited, for kPatienceMs.
  // One of 5 MB does leave a backlog, for which the socket waits longer, but no longer than twice
  // kPatienceWithBacklogMs.
  for (const size_t size : {1, 5'000'000}) {
    server.SetReading(true);
    Login();
    server.SetReading(false);
    pump.SendStanza(Message(size));
    pump.Disconnect();
    simulation.RunFor(0);
    EXPECT_FALSE(lingering.empty());
    simulation.RunFor(size == 1 ? LingeringSockets::kPatienceMs
                                : 2 * LingeringSockets::kPatienceWithBacklogMs);
    EXPECT_TRUE(lingering.empty());
  }
}

TEST_F(ConnectionTest, ClientRefusesMisuse) {
  XmppClient client(&pump);
  // Starting at 1 shows that GetError writes a 0 even when there is no error.
  int subcode = 1;
  EXPECT_EQ(client.GetState(), State::kNone);
  EXPECT_EQ(client.GetError(&subcode), Error::kNone);
  EXPECT_EQ(subcode, 0);
  EXPECT_EQ(client.Disconnect(), XmppResult::kBadState);
  EXPECT_EQ(client.Connect(settings, "", nullptr, nullptr), XmppResult::kBadArgument);
  // The refused Connect above has left the client unused, so the first proper one is accepted, and
  // the second finds the client already started.
  for (const XmppResult expected : {XmppResult::kOk, XmppResult::kBadState}) {
    EXPECT_EQ(client.Connect(settings, "", std::make_unique<XmppSocket>(settings), nullptr),
              expected);
  }
}

TEST_F(ConnectionTest, PreAuthenticationDecidesBeforeTheConnect) {
  struct SlowRefusal : XmppAuth {
    bool IsAuthDone() const override { return done; }
    bool IsAuthorized() const override { return false; }
    CaptchaChallenge GetCaptchaChallenge() const override { return {true, "token", "url"}; }
    bool done = false;
  };
  // Rewritten at each change of state, so it ends up with the last: "open with" and the cookie, or
  // the number of the error followed by the captcha token. It stays empty as long as no change is
  // reported.
  std::string outcome;
  const auto launch = [&](std::unique_ptr<PreXmppAuth> pre_auth) {
    outcome.clear();
    XmppClient* client = base::Task::Launch(std::make_unique<XmppClient>(&pump));
    client->SignalStateChange.Connect(this, [&outcome, client](State state) {
      outcome = state == State::kOpen ? "open with " + client->GetAuthCookie()
                                      : std::to_string(static_cast<int>(client->GetError())) +
                                            client->GetCaptchaChallenge().token;
    });
    client->Connect(settings, "", std::make_unique<XmppSocket>(settings), std::move(pre_auth));
    simulation.RunFor(1'000);
  };

  launch(std::make_unique<XmppAuth>());
  EXPECT_EQ(outcome, "6");

  settings.auth_cookie = "crumb";
  auto owned = std::make_unique<SlowRefusal>();
  // The object is about to be moved away; this pointer is kept to finish it later.
  SlowRefusal* slow = owned.get();
  launch(std::move(owned));
  EXPECT_EQ(outcome, "");
  // Set before the signal, so that whoever asks IsAuthDone on hearing it is told yes.
  slow->done = true;
  slow->SignalAuthDone();
  simulation.RunFor(0);
  EXPECT_EQ(outcome, "4token");
  // Both refusals came before any connection was made.
  EXPECT_THAT(server.login_transcript(), IsEmpty());

  // The server now offers the token mechanism in place of the single sign-on, and the cookie from
  // the settings has to carry the log-in.
  server.SetScript({.features = test::ReplaceAll(Script().features, "TAMU-SSO", "X-DADEV-TOKEN")});
  launch(std::make_unique<XmppAuth>());
  EXPECT_EQ(outcome, "open with crumb");
  EXPECT_THAT(server.login_transcript(),
              Contains(Auth("X-DADEV-TOKEN", "AGFsaWNlQGV4YW1wbGUub3JnAGNydW1i")));
}

TEST(XmppThreadTest, DeliversAllThatWasSentThoughDestroyedRightAfterTheLogOut) {
  constexpr size_t kMessages = 400;
  test::ScriptedXmppServer server;
  // Its answers would make the system reset a connection that was closed too early.
  server.AutoReply("<presence/>", "<presence/>");
  std::vector<State> states;
  std::promise<void> open;
  std::promise<void> closed;
  // Declared outside the block, so that the slots outlive the thread that signals them.
  base::HasSlots slots;
  {
    XmppThread thread;
    thread.SignalStateChange.Connect(&slots, [&](State state) {
      EXPECT_TRUE(thread.IsCurrent());
      states.push_back(state);
      if (state == State::kOpen) open.set_value();
      if (state == State::kClosed) closed.set_value();
    });
    thread.Login(AliceAt(server.address()));
    thread.Start();
    ASSERT_EQ(open.get_future().wait_for(std::chrono::minutes(1)), std::future_status::ready);

    server.SetReading(false);
    // The client belongs to the thread, so it is called there. As the server does not read, 20 MB
    // of bodies pile up.
    thread.Invoke([&] {
      for (size_t i = 0; i < kMessages; ++i) {
        thread.client()->SendStanza(Message(50'000));
        thread.client()->SendStanza(XmlElement(QN_PRESENCE));
      }
    });
    thread.Disconnect();
    // The qualified name runs the queue's own Stop, even if a derived class has another.
    thread.MessageQueue::Stop();
    // kClosed is reported while the server still reads nothing, so it does not mean that all is
    // delivered. Reading resumes after it, and the destructor of the thread, at the end of the
    // block, has to see the rest through.
    closed.get_future().wait();
    server.SetReading(true);
  }
  // The thread is gone, so `states` can be read without a lock.
  EXPECT_THAT(states, ElementsAre(State::kStart, State::kOpening, State::kOpen, State::kClosed));
  ASSERT_TRUE(server.WaitForDisconnect());
  // The 400 messages and the end tag. The 400 presences, which the server answers by itself, are
  // not among them.
  EXPECT_EQ(server.TakeStanzas().size(), kMessages + 1);
}

}  // namespace
}  // namespace xmpp
