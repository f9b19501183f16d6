// The network object from its creation to its end, and under the host's threads.

#include <atomic>
#include <condition_variable>
#include <cstdarg>
#include <cstring>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <regex>
#include <thread>

#include "base/net/socket_server.h"
#include "base/thread/thread.h"
#include "client/attributes.h"
#include "client/connection_failure.h"
#include "client/login_settings.h"
#include "client/network.h"
#include "client/network_log.h"
#include "client/plugin.h"
#include "tests/client/host_test.h"
#include "tests/client/slow_names.h"
#include "tests/support/stream_splitter.h"

namespace test {
namespace {

using testing::AllOf;
using testing::AnyOf;
using testing::Contains;
using testing::ElementsAre;
using testing::EndsWith;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::MatchesRegex;
using testing::Not;
using testing::StartsWith;

// NextStanza() hands out the closing tag as an item of its own, so a test can compare it with a
// whole stanza to find the end of the stream.
constexpr char kStreamEnd[] = "</stream:stream>";
// $ID stands for the id of the request being answered. A test that sends this by hand must put in
// the id itself, with ReplaceAll and AttributeOf.
constexpr char kEmptyRoster[] = "<iq type='result' id='$ID'><query xmlns='jabber:iq:roster'/></iq>";
// Sent to find out whether notifications get through: an attached observer is told of it once the
// object is online.
constexpr char kSystemMessage[] = "<message type='chat'><x xmlns='dova:sysmsg'/></message>";

// The condition is pasted in unescaped as an element name, so "conflict" gives a stream error that
// holds an empty conflict element.
std::string StreamError(const std::string& condition) {
  return "<stream:error><" + condition +
         " xmlns='urn:ietf:params:xml:ns:xmpp-streams'/></stream:error>";
}

class LifeCycleTest : public HostTest {
 protected:
  // Waits for exactly this many reports and joins their descriptions with "; ". Later reports stay
  // queued for the next Next() or Take(), so a count that is too small shows up in a later check.
  std::string NextReports(int count) {
    std::vector<Report> reports;
    while (count-- > 0) reports.push_back(host_.Next());
    return Describe(reports);
  }

  // The bodies of the messages that come before the end of the stream.
  std::vector<std::string> BodiesUntilTheEnd() {
    std::vector<std::string> bodies;
    for (std::string next; (next = server_.NextStanza()) != kStreamEnd;) {
      // An empty string means that no stanza came. Throwing here keeps the loop from going round
      // without end.
      if (next.empty()) throw std::runtime_error("the stream did not end");
      const size_t start = next.find("<body>");
      // Stanzas without a body, such as the first presence, are passed over, so the result holds
      // chat texts alone.
      if (start == std::string::npos) continue;
      // 6 is the length of "<body>". With the tag at 10 and "</body>" at 18, the text starts at 16
      // and is 18 - 10 - 6 = 2 characters long.
      bodies.push_back(next.substr(start + 6, next.find("</body>") - start - 6));
    }
    return bodies;
  }
};

// The clock is the first base, so it is in place before the fixture creates its server and network
// object, and it is removed after they are gone.
class TimedLifeCycleTest : protected WithFakeClock, public LifeCycleTest {};

// A loopback port that refuses every connection while this lives: bound, and never listening.
class RefusingPort {
 public:
  RefusingPort() {
    thread_.Start();
    // The socket is created and bound on the thread whose socket server serves it; Invoke returns
    // when that is done, so port_ can be read right after.
    thread_.Invoke([this] {
      socket_ = thread_.socketserver()->CreateAsyncSocket(base::SocketType::kStream);
      // Port 0 lets the system pick a free port, which is then read back from the bound socket. If
      // creating or binding fails, port_ stays 0 and the constructor throws.
      if (socket_ && socket_->Bind({base::kLoopbackIP, 0}) == 0) {
        port_ = socket_->GetLocalAddress().port();
      }
    });
    if (port_ == 0) throw std::runtime_error("no port to refuse with");
  }
  ~RefusingPort() {
    // The socket is closed on the thread that made it. Left to the member destructors, it would be
    // closed on the test's thread.
    thread_.Invoke([this] { socket_.reset(); });
  }

  int port() const { return port_; }

 private:
  // Declared before socket_, so the thread is destroyed after it.
  base::Thread thread_;
  std::unique_ptr<base::AsyncSocket> socket_;
  int port_ = 0;
};

TEST_F(TimedLifeCycleTest, NormalLoginWaitsForTheRoster) {
  // A failed GetJid must leave the caller's string as it was, which a recognisable value makes
  // visible.
  std::string jid = "untouched";
  EXPECT_FALSE(host_->GetJid(jid));
  EXPECT_EQ(jid, "untouched");
  EXPECT_EQ(host_->GetState(), 1);
  // Before a login both ways of giving a command, queued and immediate, are refused with -1.
  EXPECT_EQ(host_.Post(JCommand::kPing), -1);
  EXPECT_EQ(host_->ExecuteCommand(JCommand::kPing, 0, nullptr, 0), -1);

  ASSERT_EQ(host_->Login(kAccount, "secret", "desk", JShow::kDoNotDisturb, 0), 0);
  const Report logged_in = host_.Next();
  EXPECT_EQ(Describe(logged_in), "event 0x1 code 3");
  // The value of a state event is the network object itself, which lets a host with several
  // objects tell whose state changed.
  EXPECT_EQ(logged_in.value, reinterpret_cast<intptr_t>(host_.network()));
  EXPECT_THAT(server_.NextStanza(), HasSubstr("vcard-temp"));
  // The request is kept because the answer must carry its id. The vCard request goes out first, so
  // it has to be read before this one.
  const std::string roster_request = server_.NextStanza();
  // No presence may go out before the roster has come: the state is still 3, logged in but not
  // online.
  EXPECT_THAT(Sent(), IsEmpty());
  EXPECT_EQ(host_->GetState(), 3);

  // The fake clock moves between the log-in and the roster, so event 0x3 must report exactly these
  // 1234 milliseconds.
  clock_.Advance(1234);
  server_.Send(ReplaceAll(kEmptyRoster, "$ID", AttributeOf(roster_request, "id")));
  EXPECT_EQ(Describe(host_.Next()), "event 0xc code 3");
  const Report duration = host_.Next();
  EXPECT_EQ(Describe(duration), "event 0x3 code 1");
  EXPECT_EQ(duration.value, 1234);
  EXPECT_EQ(
      NextReports(2),
      "event 0x1 code 4; event 0xf code 1 CStatusOperator{jid=alice@example.org/desk show=2}");
  // The do-not-disturb code given to Login comes back twice: as show=2 in the own status and as
  // dnd in the presence.
  EXPECT_THAT(Sent(), ElementsAre(MatchesRegex("<presence id=\"\\w+\"><show>dnd</show>.*")));

  // A login while online is accepted but does nothing, so no report follows it.
  EXPECT_EQ(Login(), 0);
  EXPECT_EQ(Describe(Receive("")), "");
  EXPECT_TRUE(host_->GetJid(jid));
  EXPECT_EQ(jid, "alice@example.org/desk");
}

// With kNone as show code the first presence says "unavailable", with or without the wait for the
// roster.
TEST_F(LifeCycleTest, TheFirstPresenceFollowsTheShowCode) {
  for (const int flags : {JLoginFlag::kPlain, JLoginFlag::kQuickOnline}) {
    SCOPED_TRACE(flags);
    server_.AutoReply("jabber:iq:roster", kEmptyRoster);
    // Requests that have an automatic reply do not show up in Sent(), so the presence is the one
    // stanza left to match there.
    server_.AutoReply("vcard-temp", "");
    ASSERT_EQ(host_->Login(kAccount, "secret", "home", JShow::kNone, flags), 0);
    host_.AwaitState(JState::kOnline);
    EXPECT_THAT(Sent(), ElementsAre(MatchesRegex("<presence type=\"unavailable\" id=\"\\w+\"/>")));
    host_.LogOut();
    EXPECT_EQ(server_.NextStanza(), kStreamEnd);
    // Drops the reports of this pass, so that the next one starts with an empty queue.
    host_.Take();
  }
}

TEST_F(TimedLifeCycleTest, ALoginEndsOnlineWhenTheRosterIsLateOrRefused) {
  constexpr char kOnline[] =
      "event 0x3 code 1; event 0x1 code 4; "
      "event 0xf code 1 CStatusOperator{jid=alice@example.org/home show=0}";
  constexpr char kUnavailable[] =
      "<error type='cancel'><service-unavailable xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/>"
      "</error>";
  // With no answer at all the wait runs out and gives failure 0x17; an error gives 0x1, whether or
  // not it repeats the query. The login ends online in all three cases.
  const struct {
    std::string answer;  // To the roster request; empty for none.
    std::string failure;
  } kCases[] = {
      {"", "failure 0x17 code 5"},
      {"<iq type='error' id='$ID'>" + std::string(kUnavailable) + "</iq>", "failure 0x1"},
      {"<iq type='error' id='$ID'><query xmlns='jabber:iq:roster'/>" + std::string(kUnavailable) +
           "</iq>",
       "failure 0x1"},
  };
  // With the vCard request answered automatically, the next stanza the test reads is the roster
  // request.
  server_.AutoReply("vcard-temp", "<iq type='result' id='$ID'/>");
  // The host is also attached as an observer, so system messages appear among its reports as
  // "notification".
  host_->GetMsgNotifier()->Attach(&host_);
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.failure);
    ASSERT_EQ(Login(JLoginFlag::kPlain), 0);
    EXPECT_EQ(Describe(host_.Next()), "event 0x1 code 3");
    const std::string roster_id = AttributeOf(server_.NextStanza(), "id");
    std::vector<std::string> sent;
    if (c.answer.empty()) {
      EXPECT_THAT(Sent(), IsEmpty());
      // Longer than the login waits for the roster. The clock is fake, so the test itself does not
      // take a minute.
      clock_.Advance(61'000);
      // One round trip lets the timer fire, the other lets the request go out again.
      sent = Sent();
    } else {
      server_.Send(ReplaceAll(c.answer, "$ID", roster_id));
    }
    // One failure and then the three reports of kOnline: the duration, the new state and the own
    // status.
    EXPECT_EQ(NextReports(4), c.failure + "; " + kOnline);
    EXPECT_EQ(host_->GetState(), JState::kOnline);
    for (std::string& stanza : Sent()) sent.push_back(std::move(stanza));
    if (c.answer.empty()) {
      // After the time-out the roster is asked for once more, under the same id, and then the
      // presence goes out.
      EXPECT_THAT(sent,
                  ElementsAre(HasSubstr("id=\"" + roster_id + "\""), StartsWith("<presence id=")));
    } else {
      EXPECT_THAT(sent, ElementsAre(StartsWith("<presence id=")));
    }
    EXPECT_THAT(Describe(Receive(kSystemMessage)), StartsWith("notification"));

    // The answer to the request that went out again still counts.
    const std::vector<Report> late = Receive(ReplaceAll(kEmptyRoster, "$ID", roster_id));
    // After a time-out the second request is still open, so its answer is reported as event 0xc,
    // now with code 4 for online. After a refusal nothing is open, and the same stanza is ignored.
    EXPECT_EQ(Describe(late), c.answer.empty() ? "event 0xc code 4" : "");
    host_.LogOut();
    // The old connection must be gone before its stanzas are dropped; otherwise its closing tag
    // could turn up in the next pass.
    ASSERT_TRUE(server_.WaitForDisconnect());
    server_.TakeStanzas();
    host_.Take();
  }
}

TEST_F(LifeCycleTest, ARosterPushCompletesTheLoginAndNotificationsWaitForThat) {
  // Attached before the login, so that the silence further down comes from the state and not from
  // a missing observer.
  host_->GetMsgNotifier()->Attach(&host_);
  Login(JLoginFlag::kPlain);
  host_.AwaitState(JState::kLoggedIn);
  // The same message is sent before and after the login completes. While the roster is awaited it
  // gives no report at all.
  EXPECT_EQ(Describe(Receive(kSystemMessage)), "");
  // A push is a "set" from the server and answers no request, yet it completes the login just as a
  // result would.
  Receive("<iq type='set'><query xmlns='jabber:iq:roster'/></iq>");
  EXPECT_EQ(host_->GetState(), JState::kOnline);
  EXPECT_THAT(Describe(Receive(kSystemMessage)), StartsWith("notification"));
}

TEST_F(LifeCycleTest, FlagsChooseTheMechanismAndEachLoginStartsAfresh) {
  // The mechanism sits in the low bits of the flags, beside kQuickOnline. 2 chooses TAMU-SSO; 0, 1
  // and 3 all lead to PLAIN.
  for (const int mechanism : {0, 1, 2, 3}) {
    ASSERT_EQ(Login(mechanism | JLoginFlag::kQuickOnline), 0);
    // A quick login goes straight to code 4, without the code 3 that a plain one reports while it
    // waits for the roster.
    EXPECT_EQ(Describe(host_.Next()), "event 0x1 code 4");
    EXPECT_THAT(Sent(), ElementsAre(StartsWith("<presence id=")));
    EXPECT_THAT(server_.login_transcript(),
                Contains(HasSubstr(mechanism == 2 ? "\"TAMU-SSO\"" : "\"PLAIN\"")));
    EXPECT_EQ(host_->Disconnect(), 0);
    EXPECT_EQ(Describe(host_.Next()), "event 0x1 code 6");
    // Reads the closing tag of this pass, so that Sent() in the next one holds its presence and
    // nothing else.
    EXPECT_EQ(server_.NextStanza(), kStreamEnd);
  }
}

TEST_F(LifeCycleTest, AFailedLoginReportsItsFailureAndCloses) {
  const LoginScript good;
  // Each case replaces one step of a good log-in with another answer, chosen through a pointer to
  // member. The same step can fail in several ways: broken XML, a stream error, no usable
  // mechanism or an early end each have their own code.
  const struct {
    std::string LoginScript::*step;
    std::string says;
    const char* failure;
  } kCases[] = {
      {&LoginScript::features, "<a></b>", "0x19"},
      {&LoginScript::features, StreamError("host-unknown"), "0x1a"},
      {&LoginScript::session, StreamError("conflict"), "0x1b"},
      {&LoginScript::header, ReplaceAll(good.header, "version='1.0'>", "version='0.9'>"), "0x1c"},
      {&LoginScript::auth,
       "<failure xmlns='urn:ietf:params:xml:ns:xmpp-sasl'><not-authorized/></failure>", "0x1d"},
      {&LoginScript::features, "<stream:features/>", "0x1e"},
      {&LoginScript::features, ReplaceAll(good.features, "PLAIN", "OTHER"), "0x1f"},
      {&LoginScript::features_after_auth, "<stream:features/>", "0x20"},
      {&LoginScript::features, kStreamEnd, "0x21"},
      {&LoginScript::bind, "<iq type='error' id='$ID'><error code='405'/></iq>", "0x23"},
  };
  for (const auto& c : kCases) {
    // A fresh script in each pass keeps the step spoilt by the last case from spoiling this one
    // too.
    LoginScript script;
    script.*c.step = c.says;
    server_.SetScript(script);
    // No log-out is needed between the cases: a login that fails before the stream is open for use
    // leaves the object ready for the next one.
    ASSERT_EQ(Login(), 0);
    EXPECT_EQ(NextReports(2), "failure " + std::string(c.failure) + "; event 0x1 code 6");
  }
}

// A document type could declare entities that forge or inflate any text, so the stream ends as at
// malformed XML, from its first header on.
TEST_F(LifeCycleTest, ADocumentTypeEndsTheStreamFromTheFirstHeaderOn) {
  const LoginScript good;
  const char* const kDeclarations[] = {
      "<!DOCTYPE stream:stream [<!ENTITY f 'FORGED-BY-DTD'>]>",
      "<!DOCTYPE stream:stream SYSTEM 'forged.dtd'>",
      "<!DOCTYPE stream:stream>",
  };
  for (const char* declaration : kDeclarations) {
    SCOPED_TRACE(declaration);
    LoginScript script;
    // The declaration goes right behind the XML declaration, ahead of the stream tag, the one
    // place where XML allows it.
    script.header = ReplaceAll(good.header, "?>", std::string("?>") + declaration);
    server_.SetScript(script);
    ASSERT_EQ(Login(), 0);
    ASSERT_EQ(Describe(host_.Next()), "failure 0x19");
    EXPECT_EQ(Describe(host_.Next()), "event 0x1 code 6");
    // The client's own stream header is all that it sent, so it stopped before it answered
    // anything from this stream.
    EXPECT_THAT(server_.login_transcript(), ElementsAre(HasSubstr("<stream:stream")));
  }
}

// In UTF-16 the bytes of one character can look like the end of a tag, so the stream must be UTF-8
// from its first byte on, after TLS as before. A server that goes on undisturbed ends with a
// stream error.
TEST_F(LifeCycleTest, AStreamInAnyEncodingButUtf8EndsAsMalformedXml) {
  const LoginScript good;
  // Enough for ASCII, where one of the two bytes is zero: "<" becomes 3C 00 in little-endian and
  // 00 3C in big-endian order.
  const auto utf16 = [](std::string_view ascii, bool big_endian) {
    std::string encoded;
    for (const char c : ascii) {
      // The braces build a string of two characters. A literal would end at the zero byte and lose
      // what follows it.
      encoded.append(big_endian ? std::string{'\0', c} : std::string{c, '\0'});
    }
    return encoded;
  };
  // Were the encoding understood, the stream would be read up to its conflict error, which has
  // another code, 0x1b. So 0x19 shows that the encoding itself was refused.
  const std::string stream = good.header + good.features + StreamError("conflict");
  const std::string declared =
      ReplaceAll(stream, "<?xml version='1.0'?>", "<?xml version='1.0' encoding='UTF-16'?>");
  const struct {
    const char* name;
    std::string LoginScript::*step;
    std::string says;
  } kCases[] = {
      {"little-endian with a mark", &LoginScript::header, "\xFF\xFE" + utf16(stream, false)},
      {"big-endian with a mark", &LoginScript::header, "\xFE\xFF" + utf16(stream, true)},
      {"little-endian without a mark", &LoginScript::header, utf16(stream, false)},
      {"declared, big-endian", &LoginScript::header, utf16(declared, true)},
      {"declared in ASCII", &LoginScript::header,
       ReplaceAll(stream, "<?xml version='1.0'?>", "<?xml version='1.0' encoding='ISO-8859-1'?>")},
      {"after TLS", &LoginScript::handshake,
       FakeTls::kAccept + ("\xFF\xFE" + utf16(stream, false))},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    LoginScript script;
    script.*c.step = c.says;
    // In these cases the header already carries the features. Left in the script, they would be
    // sent a second time, in plain UTF-8.
    if (c.step == &LoginScript::header) script.features.clear();
    server_.SetScript(script);
    ASSERT_EQ(Login(), 0);
    EXPECT_EQ(Describe(host_.Next()), "failure 0x19");
    EXPECT_EQ(Describe(host_.Next()), "event 0x1 code 6");
    // The credentials must not go out on a stream that is refused.
    EXPECT_THAT(server_.login_transcript(), Not(Contains(HasSubstr("<auth"))));
  }

  // The UTF-8 mark is the one byte order mark that is allowed, and a login behind it succeeds.
  LoginScript marked;
  marked.header = "\xEF\xBB\xBF" + good.header;
  server_.SetScript(marked);
  GoOnline();
}

TEST_F(LifeCycleTest, AMessageBehindALongTagIsDeliveredWithItsLastByte) {
  GoOnline();
  // The value grows by three bytes a round to just over a megabyte. Its ">" and "'" stand inside
  // double quotes, so they end neither the tag nor the value, and a parser that stops at the first
  // ">" would cut the stanza short.
  std::string value;
  while (value.size() < (1 << 20)) value += "x>'";
  const std::string stanzas = "<iq type='result' id='long' a=\"" + value + "\"/>" +
                              "<message type='chat'><body>last</body></message";
  // Pieces of 4096 bytes make the tag arrive in more than 250 parts, so the search for its end has
  // to carry on across them.
  for (size_t at = 0; at < stanzas.size(); at += 4096) server_.Send(stanzas.substr(at, 4096));
  // The last byte comes alone. The message must be delivered on it, without waiting for more data.
  server_.Send(">");
  EXPECT_EQ(Describe(host_.Next()), "event 0x12 CMessageOperator{body=last}");
}

TEST(ConnectionFailureTest, SocketErrorsBecomeCodes) {
  // Several errors can share a code, as 10049 and 10051 share 3, and errors without a code of
  // their own give 0. The failure is 0x18 for all of them.
  for (const auto& [error, code] : {std::pair{10060, 1},
                                    {10065, 2},
                                    {10049, 3},
                                    {10051, 3},
                                    {10053, 4},
                                    {10061, 5},
                                    {10054, 6},
                                    {10013, 0},
                                    {4, 0}}) {
    EXPECT_EQ(client::FailureOfSocket(error).failure, 0x18);
    EXPECT_EQ(client::FailureOfSocket(error).code, code) << error;
  }
  using Error = xmpp::XmppEngine::Error;
  // The engine's socket error has a failure of its own, 0x22, while an engine error such as a
  // missing user name falls back to 0x18.
  EXPECT_EQ(client::FailureOfEngine(Error::kSocket, nullptr).failure, 0x22);
  EXPECT_EQ(client::FailureOfEngine(Error::kMissingUsername, nullptr).failure, 0x18);
}

TEST_F(LifeCycleTest, AFailedConnectionEndsTheLoginSoThatTheNextOneGetsThrough) {
  const RefusingPort refusing;
  LoginScript silent_after_tls;
  // Without an answer to the authentication the log-in stays half done, which gives the test a
  // fixed point at which to hang up.
  silent_after_tls.auth.clear();
  const struct {
    std::string name;
    std::function<void()> fail;
    std::string reports;
  } kCases[] = {
      {"refused",
       [&] {
         const auto settings = RecordingHost::Settings("127.0.0.1", refusing.port());
         host_->SetNetSettings(&settings);
         ASSERT_EQ(Login(), 0);
       },
       "failure 0x18 code 5; event 0x1 code 6"},
      {"hung up in the log-in",
       [&] {
         server_.SetScript(silent_after_tls);
         ASSERT_EQ(Login(), 0);
         // The hang-up must come after the client has sent its authentication, or the connection
         // would be lost at an earlier step than the one meant.
         ASSERT_TRUE(server_.WaitForLoginPiece("<auth"));
         server_.Hangup();
       },
       "failure 0x18; event 0x1 code 6"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    c.fail();
    EXPECT_EQ(NextReports(2), c.reports);
    EXPECT_EQ(host_->GetState(), JState::kClosed);

    // The first case pointed the object at the refusing port, so the address of the scripted
    // server is set again, and the default script with it.
    const auto settings = RecordingHost::Settings("127.0.0.1", server_.address().port());
    host_->SetNetSettings(&settings);
    server_.SetScript({});
    // Logs in with no Signout() first, which is what the test is about: the failed attempt has
    // already ended by itself.
    GoOnline();
    host_.LogOut();
    ASSERT_TRUE(server_.WaitForDisconnect());
    server_.TakeStanzas();
  }
}

// Once the stream is open the host logs out before it logs in again, as after any closed stream; a
// roster that can no longer come must not bring the dead connection online.
TEST_F(TimedLifeCycleTest, AConnectionLostBeforeTheRosterEndsTheLogin) {
  ASSERT_EQ(Login(JLoginFlag::kPlain), 0);
  EXPECT_EQ(Describe(host_.Next()), "event 0x1 code 3");
  server_.Hangup();
  EXPECT_THAT(Describe(host_.Next()), StartsWith("failure 0x18"));
  // Lets the waits that were pending at the hang-up run out. The login must then end closed and
  // not, as with a roster that is merely late, online.
  clock_.Advance(61'000);
  EXPECT_EQ(Describe(host_.Next()), "event 0x1 code 6");
  EXPECT_EQ(host_->GetState(), JState::kClosed);
  // A second stretch of time would bring out any timer left from the dead login. Take() further
  // down shows that there was none.
  clock_.Advance(61'000);
  // Unlike a login that failed before its stream was open, this one needs a Signout() before the
  // next is accepted.
  EXPECT_EQ(Login(), -1);
  host_->Signout();
  EXPECT_EQ(Describe(host_.Take()), "");

  server_.TakeStanzas();
  ASSERT_EQ(Login(), 0);
  EXPECT_EQ(Describe(host_.Next()), "event 0x1 code 4");
  EXPECT_THAT(server_.NextStanza(), StartsWith("<presence"));
}

TEST_F(LifeCycleTest, ASlowProxyNameHoldsUpOnlyTheThreadThatGaveIt) {
  // The proxy's name resolves in the end, but to a port that refuses. Code 5 in the last check
  // thus proves that the login went through the proxy.
  const RefusingPort refusing;
  tagJNetSettings proxied = RecordingHost::Settings("127.0.0.1", server_.address().port());
  proxied.connectionType = tagJNetSettings::kThroughProxy;
  proxied.proxyType = static_cast<int>(base::ProxyType::kHttps);
  std::strcpy(proxied.proxyHost, "proxy.slow");
  proxied.proxyPort = refusing.port();
  GoOnline();

  // Whether the XMPP thread still serves others while `call` waits for the name.
  const auto others_go_on = [this](const std::function<void()>& call) {
    SlowNames slow;
    std::thread caller(call);
    // Makes sure that the caller really is stuck in the look-up before the second call is made;
    // otherwise the test could pass without any overlap.
    if (!slow.AwaitLookUp()) throw std::runtime_error("the name was not looked up");
    // The result of the command does not matter here, just that the call returns, because it has
    // to be served by the XMPP thread.
    auto waiting = std::async(std::launch::async, [this] {
      return host_->ExecuteCommand(JCommand::kPing, 0, nullptr, 0);
    });
    // The limit turns a blocked XMPP thread into a failed check instead of a test that hangs.
    const bool returned = waiting.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    // The name must be released before the join, since the caller cannot finish without it. The
    // future, too, waits for its task when it is destroyed.
    slow.Release();
    caller.join();
    return returned;
  };

  // Online, for the peer-to-peer sessions.
  EXPECT_TRUE(others_go_on([&] { host_->SetNetSettings(&proxied); }));
  host_.LogOut();
  EXPECT_TRUE(others_go_on([&] { Login(); }));
  EXPECT_EQ(NextReports(2), "failure 0x18 code 5; event 0x1 code 6");
}

// A name that the host's thread could not look up is not looked up again on the XMPP thread, where
// a slow name server would hold up every call that waits for that thread.
TEST_F(LifeCycleTest, NoNameIsLookedUpOnTheXmppThread) {
  // Static because the look-up is a lambda without captures. The mutex is needed as the look-up
  // could run on several threads.
  static std::mutex mutex;
  static std::vector<std::thread::id> looked_up_on;
  const auto previous = base::SocketAddress::SetNameLookUp([](const std::string&) -> uint32_t {
    const std::lock_guard lock(mutex);
    looked_up_on.push_back(std::this_thread::get_id());
    // 0 means that the name was not found, so both logins have to fail.
    return 0;
  });
  tagJNetSettings proxied = RecordingHost::Settings("server.invalid", server_.address().port());
  // Copied before the proxy is filled in: the first pass looks up the server's name, the second
  // one the proxy's.
  const tagJNetSettings direct = proxied;
  proxied.connectionType = tagJNetSettings::kThroughProxy;
  proxied.proxyType = static_cast<int>(base::ProxyType::kHttps);
  std::strcpy(proxied.proxyHost, "proxy.invalid");
  proxied.proxyPort = server_.address().port();
  for (const tagJNetSettings& settings : {direct, proxied}) {
    host_->SetNetSettings(&settings);
    ASSERT_EQ(Login(), 0);
    EXPECT_THAT(NextReports(2), AllOf(StartsWith("failure 0x18"), EndsWith("event 0x1 code 6")));
  }
  base::SocketAddress::SetNameLookUp(previous);
  const std::lock_guard lock(mutex);
  // Each() also holds for an empty list, so this check makes sure that a look-up took place at
  // all.
  EXPECT_THAT(looked_up_on, Not(IsEmpty()));
  EXPECT_THAT(looked_up_on, testing::Each(std::this_thread::get_id()));
}

TEST_F(LifeCycleTest, ALostConnectionNeedsALogoutBeforeTheNextLogin) {
  GoOnline();
  // The message and the error arrive together; the message must still be reported before the
  // failure that follows it.
  server_.Send("<message type='chat'><body>last words</body></message>" + StreamError("conflict"));
  EXPECT_EQ(NextReports(3),
            "event 0x12 CMessageOperator{body=last words}; failure 0x1b; event 0x1 code 6");
  EXPECT_EQ(Login(), -1);
  host_->Signout();
  ASSERT_TRUE(server_.WaitForDisconnect());
  server_.TakeStanzas();

  GoOnline();
  server_.Hangup();
  EXPECT_THAT(Describe(host_.Next()), StartsWith("failure 0x18"));
  // A hang-up is reported as a failure, but the state stays online until the host logs out.
  EXPECT_EQ(host_->GetState(), JState::kOnline);
  host_.LogOut();
  EXPECT_EQ(Describe(host_.Take()), "");
}

TEST_F(LifeCycleTest, WhatWasPostedGoesOutEvenWhenTheObjectIsDestroyedAtOnce) {
  GoOnline();
  // More than the system's buffers hold, so that most of it is still waiting at the log-out.
  constexpr int kCount = 2000;
  // 2000 messages of 8000 characters and more come to about 16 MB.
  const std::string padding(8000, '.');
  server_.SetReading(false);
  // The server starts to read again at the first report after this, which is the closing one. So
  // the object is reported closed while most messages are still waiting, and they must go out all
  // the same.
  host_.SetHook([&](const Report&) { server_.SetReading(true); });
  for (int i = 0; i < kCount; ++i)
    host_.Post(JCommand::kMessage, Chat(std::to_string(i) + padding));
  host_.Destroy();

  const std::vector<std::string> bodies = BodiesUntilTheEnd();
  ASSERT_EQ(bodies.size(), size_t{kCount});
  // std::stoi stops at the first dot of the padding, so "17..." gives 17. This proves the order as
  // well as the number.
  for (int i = 0; i < kCount; ++i) ASSERT_EQ(std::stoi(bodies[i]), i);
  EXPECT_EQ(Describe(host_.Take()), "event 0x1 code 6");
}

TEST_F(LifeCycleTest, ACallbackMayDoAnythingButDestroyItsObject) {
  IJNetWork* const network = host_.network();
  host_.SetHook([&](const Report& report) {
    // Refused in every callback, because the object is still at work in the call. Destroy() at the
    // end of the test, outside a callback, goes through.
    EXPECT_FALSE(DestroyJNetWork(network));
    if (report.code != JState::kOnline) return;
    network->SetEventSink(&host_);
    // Executed at once, so it precedes the posted message in the stream. Both were accepted before
    // the log-out and therefore still go out.
    EXPECT_EQ(network->ExecuteCommand(JCommand::kMessage, 0, Chat("executed").get(), 0), 0);
    EXPECT_EQ(host_.Post(JCommand::kMessage, Chat("posted")), 0);
    network->Signout();
    // The state changes before Signout() returns; from then on messages and logins are refused
    // with -1, even inside the same callback.
    EXPECT_EQ(network->GetState(), JState::kLoggingOut);
    EXPECT_EQ(host_.Post(JCommand::kMessage, Chat("too late")), -1);
    EXPECT_EQ(Login(), -1);
  });
  Login();
  EXPECT_THAT(BodiesUntilTheEnd(), ElementsAre("executed", "posted"));
  EXPECT_EQ(NextReports(2), "event 0x1 code 4; event 0x1 code 6");
  host_.Destroy();
}

TEST_F(LifeCycleTest, ALogoutFromAnyCallbackOfTheLoginEndsIt) {
  server_.AutoReply("jabber:iq:roster", kEmptyRoster);
  // A plain login makes five reports: logged in, roster, duration, online and own status. Signing
  // out in the third, for example, leaves three reports besides the closing one.
  for (int step = 1; step <= 5; ++step) {
    // The counter is shared, so copies of the hook count down together. It reaches 0 once, and
    // later reports do not sign out again.
    host_.SetHook([this, left = std::make_shared<int>(step)](const Report&) {
      if (--*left == 0) host_->Signout();
    });
    ASSERT_EQ(Login(JLoginFlag::kPlain), 0);
    host_.AwaitState(JState::kClosed);
    EXPECT_EQ(host_->GetState(), JState::kClosed);
    // The own status follows "online" whatever the host does in between.
    EXPECT_EQ(host_.Take().size(), size_t(step == 4 ? 5 : step));
    ASSERT_TRUE(server_.WaitForDisconnect());
  }
}

TEST_F(LifeCycleTest, AHostThatAlwaysReconnectsCanStillBeDestroyed) {
  // 1 is neither accepted (0) nor refused (-1), so it would show that the hook had not run. It is
  // atomic because the hook may write it on another thread.
  std::atomic<int> result = 1;
  host_.SetHook([&, network = host_.network()](const Report& report) {
    if (report.code == JState::kClosed)
      result = network->Login(kAccount, "secret", "", 0, JLoginFlag::kQuickOnline);
  });
  GoOnline();
  host_.LogOut();
  EXPECT_EQ(result, 0);
  host_.AwaitState(JState::kOnline);
  // The closing report runs the hook again, but now Login() returns -1. If it were accepted, the
  // object would go online again and the destruction could not end.
  host_.Destroy();
  EXPECT_EQ(result, -1);
}

TEST_F(LifeCycleTest, ObserversAreToldInOrderUntilTheyAreDetached) {
  struct Observer final : IJMsgObserver {
    void OnNotify(int event, int code, void*) override {
      *log += name + std::to_string(event) + "/" + std::to_string(code) + " ";
      // An observer may detach another one in the middle of a round. As b stands before c, c is
      // gone before its turn and is missing from the log.
      if (victim) notifier->Detach(victim);
    }
    std::string name;
    std::string* log;
    IJMsgNotifier* notifier;
    IJMsgObserver* victim = nullptr;
  } a, b, c;
  std::string log;
  IJMsgNotifier* const notifier = host_->GetMsgNotifier();
  a.name = "a", b.name = "b", c.name = "c", b.victim = &c;
  // a is attached twice, yet it appears once per event: the second time neither adds it again nor
  // moves it behind b.
  for (Observer* observer : {&a, &b, &a, &c}) {
    observer->log = &log, observer->notifier = notifier;
    notifier->Attach(observer);
  }
  notifier->Attach(nullptr);

  GoOnline();
  Receive(kSystemMessage);
  host_->Signout();
  // The log is complete as soon as Signout() returns: observers hear of 1/6 within the call,
  // before the test waits for the closed state.
  EXPECT_EQ(log, "a55/1 b55/1 a1/6 b1/6 ");
  host_.AwaitState(JState::kClosed);
  log.clear();
  host_.Destroy();
  // The destruction tells the remaining observers once more, with event 2003.
  EXPECT_EQ(log, "a2003/0 b2003/0 ");
}

TEST_F(LifeCycleTest, APluginFollowsTheStatesOfEachLogin) {
  struct Follower : client::CJPlugin {
    using CJPlugin::CJPlugin;
    void OnOnline() override { Note("open"); }
    // The base class starts first and stops last, so the notes are taken while the plug-in is
    // running.
    void Start() override { CJPlugin::Start(), Note("start"); }
    void Stop() override { Note("stop"), CJPlugin::Stop(); }
    void Note(const std::string& call) {
      // The number of the state goes behind each call: "open3 start4 stop5" means opened while
      // logged in, started online and stopped before the closed state, 6.
      calls += call + std::to_string(owner()->GetState()) + " ";
    }
    std::string calls;
  };
  auto& network = *static_cast<client::CJNetWork*>(host_.network());
  // The network gets a plain pointer, so the follower has to outlive it. Destroy() below ends the
  // network while the follower still exists.
  Follower follower(&network);
  // Plug-ins are added on the network's own thread. The second call has no effect, as each step is
  // noted once.
  network.thread().Invoke([&] { network.AddPlugin(&follower), network.AddPlugin(&follower); });
  server_.AutoReply("jabber:iq:roster", kEmptyRoster);
  host_.LogIn(kAccount, "secret");
  host_.LogOut();
  host_.Destroy();
  EXPECT_EQ(follower.calls, "open3 start4 stop5 ");
}

TEST(FactoryTest, DestroyIgnoresWhatItDoesNotKnow) {
  IJNetWork* const first = CreateJNetWork();
  IJNetWork* const second = CreateJNetWork();
  EXPECT_TRUE(DestroyJNetWork(first));
  // The pointer is already gone, but the answer is still true while the second object lives. Once
  // that one is gone too, the same mistake gives false; a null pointer gives true even then.
  EXPECT_TRUE(DestroyJNetWork(first));
  EXPECT_EQ(second->GetState(), JState::kIdle);
  EXPECT_TRUE(DestroyJNetWork(second));
  EXPECT_FALSE(DestroyJNetWork(second));
  EXPECT_TRUE(DestroyJNetWork(nullptr));
}

TEST_F(LifeCycleTest, StartLendsTheThreadToAHostThreadButNotToAnotherXmppThread) {
  base::Thread* const before = base::Thread::Current();
  RecordingHost other("127.0.0.1", 1);
  // On a host's thread without a role in XMPP, Start() replaces the current thread object.
  EXPECT_EQ(other->Start(), 0);
  EXPECT_NE(base::Thread::Current(), before);

  host_.SetHook([&](const Report&) {
    // The hook runs on the XMPP thread of host_, which must stay current there: were it replaced
    // by that of other, IsCurrent() would no longer hold.
    other->Start();
    EXPECT_TRUE(base::Thread::Current()->IsCurrent());
  });
  GoOnline();
  // The hook refers to other, which ends with this function while host_ lives on in the fixture.
  host_.SetHook(nullptr);
}

TEST_F(LifeCycleTest, TheFirstValueOfAnAttributeStays) {
  host_->SetAttribute("colour", "red");
  host_->SetAttribute("colour", "blue");
  // A null name and value are ignored.
  host_->SetAttribute(nullptr, nullptr);
  EXPECT_EQ(client::FindAttribute("colour"), "red");
  EXPECT_EQ(client::FindAttribute("size"), std::nullopt);
}

TEST(LoginSettingsTest, TextsEndWithTheirFieldAndCredentialsNeedAUser) {
  tagJNetSettings block;
  // Every field is filled to its last byte with no terminating zero, so a text read without a
  // limit would run on into the next field.
  std::memset(&block, 'x', sizeof(block));
  std::strcpy(block.serverHost, "127.0.0.1");
  // Captures the block by reference, so each call works with the fields as they are at that
  // moment.
  const auto settings = [&] { return client::MakeLoginSettings(block, "a@b/c", "", "", 0); };
  EXPECT_FALSE(settings().use_proxy);

  block.connectionType = tagJNetSettings::kThroughProxy;
  // 256 is the whole field: the text ends there although no zero byte does.
  EXPECT_EQ(settings().proxy_address.hostname().size(), 256u);
  EXPECT_EQ(settings().proxy_user.size(), 256u);
  EXPECT_EQ(settings().proxy_password.GetLength(), 256u);
  // The password field still holds its 256 characters, but without a user name it is not passed
  // on.
  block.proxyUser[0] = '\0';
  EXPECT_TRUE(settings().proxy_password.empty());
}

struct Trace final : IJNetWorkLogSink {
  void OnReceived(const char* text, int length) override { received.emplace_back(text, length); }
  void OnSent(const char* text, int length) override { sent.emplace_back(text, length); }
  void OnLine(const char* format, ...) override {
    va_list arguments;
    va_start(arguments, format);
    // Reads one string argument whatever the format says, so it fits calls whose format is a "%s"
    // with a single text behind it.
    lines.push_back(std::string(format) + " " + va_arg(arguments, const char*));
    va_end(arguments);
  }
  std::vector<std::string> received, sent, lines;
};

TEST_F(LifeCycleTest, TheTraceShowsTheTrafficButNotThePassword) {
  Trace trace;
  host_->SetLogSink(&trace);
  GoOnline();
  Receive("");
  // Switched off before the log-out, so that the last entries are the marker sent by Receive() and
  // the first presence, not the closing of the stream.
  host_->SetLogSink(nullptr);
  host_.LogOut();

  EXPECT_EQ(trace.received.back(), "RECV:\n<presence from='mark'/>\n");
  EXPECT_THAT(trace.sent.back(),
              AllOf(StartsWith("SEND:\n<presence id="), EndsWith("</presence>\n")));
  // The element itself stays visible in the trace; what it contained is left out.
  EXPECT_THAT(trace.sent, Contains(HasSubstr("></auth>")));
}

TEST_F(LifeCycleTest, TheTraceLeavesOutThePasswordsOfGroupsAndRooms) {
  Trace trace;
  host_->SetLogSink(&trace);
  GoOnline();
  // Leaves the first connection in the middle of an open CDATA section. If the filter kept that
  // state for the next login, it would take the tags there for plain text and let the passwords
  // through.
  server_.Send("<message><![CDATA[" + std::string(kStreamEnd));
  server_.Hangup();
  host_.AwaitFailure(JFailure::kConnection);
  host_.LogOut();
  server_.TakeStanzas();

  GoOnline();
  host_.Post(JCommand::kJoinRequest,
             Make<CRequisitionOperator>([](auto& o) { o.m_password = "sesame"; }));
  // The password does reach the server, and below the host. It is missing from the trace alone.
  EXPECT_THAT(Sent(), ElementsAre(HasSubstr("sesame")));
  EXPECT_THAT(Describe(Receive("<message><x xmlns='http://jabber.org/protocol/muc#user'><invite/>"
                               "<password>sesame</password></x></message>")),
              HasSubstr("sesame"));
  host_->SetLogSink(nullptr);
  EXPECT_THAT(trace.sent, Contains(HasSubstr("pwd=\"\"")));
  EXPECT_THAT(trace.received, Contains(HasSubstr("<password></password>")));
}

TEST(SecretFilterTest, LeavesOutOnlySecretsWhereverTheStreamIsCut) {
  // What stands between braces is secret.
  const std::string prefix(300, 'p');
  // Names count as a whole, so the text of "tokens" stays while that of "token" goes, and a
  // prefix, even one of 300 characters, makes no difference. Tags within CDATA are text, and start
  // no secret there.
  for (const std::string& stream : std::vector<std::string>{
           R"(<a pwd="{it's/>}" b='pwd="1"' password = '{"2"}' c="3"/>pwd="4")",
           "<password>{1}</password>2<p:pwd xmlns:p='u/v'>{3}</p:pwd>4",
           "<token/>1<token a='2' />3<tokens>4</tokens><token\n>{5}</token>",
           "<offline-fileinfo>{1}<![CDATA[{<token>2</token>]>]}]]>{3}</offline-fileinfo>4",
           "<![CDATA[<password>1<a pwd='2]]>3<pwd>{4}</pwd>",
           // All that an element holds is as secret as it is.
           "<password>{ab}<b/>{cd}</password>e",
           "<pwd>{1}<i{ a='2'}>{3}<pwd>{4}</pwd>{5}</i>{6}<!--{ 7 --}>{8}<?x{ 9?}>{10}</pwd>11<b "
           "c='12'/>",
           "<x:y:token a='1'>{2}<token/>{3}</x:y:token>4<" + prefix + ":pwd>{5}</" + prefix +
               ":pwd>6<" + prefix + ">7",
           // A comment or an instruction may hold tags and quotes, which mean nothing there.
           "<pwd>{1}<!--{ </pwd> --}>{2}<!--{</pwd>--}>{3}<?x{ </pwd> ?}>{4}</pwd>5<!-- <pwd> -->6",
           "<!-- ' --><pwd>{1}</pwd>2<?x \"?><token>{3}</token>4<a b='5' c=\"6\"/>7",
       }) {
    // The braces are marks for the test and not part of the stream. "<pwd>{1}</pwd>2" is fed in as
    // "<pwd>1</pwd>2", and "<pwd></pwd>2" must come out.
    const std::string input = std::regex_replace(stream, std::regex("[{}]"), "");
    const std::string expected = std::regex_replace(stream, std::regex("[{][^}]*[}]"), "");
    // Tries each place to cut the stream, inside names, quotes and comment marks too, since data
    // can arrive in any pieces.
    for (size_t cut = 0; cut < input.size(); ++cut) {
      client::SecretFilter filter, follower;
      const std::string head = filter.Apply(input.substr(0, cut));
      const std::string tail = filter.Apply(input.substr(cut));
      EXPECT_EQ(head + tail, expected);
      // Follow() gives no output but must keep the same place in the stream as Apply(), so the
      // rest has to come out alike from both filters.
      follower.Follow(input.substr(0, cut));
      EXPECT_EQ(follower.Apply(input.substr(cut)), tail);
    }
  }
}

// The receiver may come while a secret is on its way, and what the filter followed while nobody
// traced, a comment's quote or tag included, must not have made it lose its place.
TEST_F(LifeCycleTest, AReceiverSetOnALiveConnectionSeesNoTailOfASecret) {
  GoOnline();
  const struct {
    const char* before;
    const char* after;
  } kCases[] = {
      {"", "ame<i/>ses</password>"},
      {"<!-- it's -->", "ame<!-- </password> -->ses</password>"},
  };
  for (const auto& [before, after] : kCases) {
    SCOPED_TRACE(after);
    Trace trace;
    // The sink is set in the callback for the first presence, when the start of the password has
    // already arrived with it.
    host_.SetHook([&](const Report&) { host_->SetLogSink(&trace); });
    server_.Send(std::string("<presence from='first'/><message from='r@c'>") + before +
                 "<x xmlns='http://jabber.org/protocol/muc#user'><invite/><password>ses");
    host_.AwaitEvent(JEvent::kPresence);
    host_.SetHook(nullptr);
    EXPECT_THAT(Describe(Receive(std::string(after) + "tail</x></message>")),
                StartsWith("event 0x21"));
    host_->SetLogSink(nullptr);

    std::string received;
    for (const std::string& chunk : trace.received) received += chunk;
    // Shows that the trace resumes behind the password; a filter that dropped everything would
    // pass the other check.
    EXPECT_THAT(received, HasSubstr("tail"));
    EXPECT_THAT(received, Not(AnyOf(HasSubstr("ame"), HasSubstr("ses"))));
  }
}

TEST(NetworkLogTest, PassesBytesWholeAndLinesAsAnArgument) {
  Trace trace;
  client::CJNetworkLog log(&trace);
  log.Received({});
  // The length is given because the text holds a zero byte. Six bytes of "SEND:" with its line
  // break, three of text and a final line break make 10.
  log.Sent({"a\0b", 3});
  // The finished line "100%n" is passed as the argument of "%s". Used as a format itself, its "%n"
  // would be taken for a directive.
  log.Line("%d%%n", 100);
  // The number would stand at the very end of 2000 characters. The line is cut at 1024, so blanks
  // are all that is left.
  log.Line("%2000d", 1);
  EXPECT_THAT(trace.received, IsEmpty());
  EXPECT_THAT(trace.sent, ElementsAre(std::string("SEND:\na\0b\n", 10)));
  EXPECT_THAT(trace.lines, ElementsAre("%s 100%n", "%s " + std::string(1024, ' ')));
}

TEST_F(LifeCycleTest, EveryAcceptedMessageOfEightThreadsPrecedesTheEndOfTheStream) {
  GoOnline();
  std::atomic<size_t> accepted = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      // Each thread sends until it is refused, so the log-out falls among calls that are under
      // way.
      for (int result = 0; result == 0;) {
        const auto message = Chat("hello");
        result = t % 2 ? host_.Post(JCommand::kMessage, message)
                       : host_->ExecuteCommand(JCommand::kMessage, 0, message.get(), 0);
        // Counts what was accepted, so messages that slip in while another thread signs out are
        // included. More than one thread may sign out.
        if (result == 0 && ++accepted > 2000) host_->Signout();
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  // Exact equality both ways: no accepted message is lost, and no refused one goes out.
  EXPECT_EQ(BodiesUntilTheEnd().size(), accepted);
}

TEST_F(LifeCycleTest, EightThreadsMayCallEverythingAtOnce) {
  server_.AutoReply("jabber:iq:roster", kEmptyRoster);
  const tagJNetSettings settings = RecordingHost::Settings("127.0.0.1", server_.address().port());
  Trace trace;
  const std::function<void()> operations[] = {
      [&] { Login(JLoginFlag::kPlain), std::this_thread::yield(); },
      [&] { Login(), host_.Post(JCommand::kSetStatus); },
      [&] { host_->Signout(); },
      [&] { host_->ExecuteCommand(JCommand::kRoster, 0, nullptr, 0); },
      [&] { host_->SetNetSettings(&settings), host_->SetServerList({"relay"}); },
      [&] { host_->SetLogSink(&trace), host_->SetEventSink(&host_), host_->SetLogSink(nullptr); },
      [&] { host_->GetMsgNotifier()->Attach(&host_), host_->GetMsgNotifier()->Detach(&host_); },
      [&] {
        std::string jid;
        host_->GetJid(jid), host_->SetAttribute("key", "value");
      },
  };
  std::vector<std::thread> threads;
  for (size_t t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      // Each thread begins with another operation and steps through all eight, 50 times each:
      // thread 3 in round 10 runs number (3 + 10) % 8 = 5.
      for (size_t i = 0; i < 400; ++i) operations[(t + i) % std::size(operations)]();
    });
  }
  for (std::thread& thread : threads) thread.join();

  // Closing reports of earlier logins may still be queued, so the wait below is repeated until the
  // state itself says closed.
  host_->Signout();
  while (host_->GetState() != JState::kClosed) host_.AwaitState(JState::kClosed);
  host_->SetEventSink(&host_);
  host_.Take();
  // After all of this the object must still be able to log in.
  host_.LogIn(kAccount, "secret");
}

TEST_F(LifeCycleTest, TwoObjectsMayCallEachOtherFromTheirCallbacks) {
  ScriptedXmppServer other_server;
  RecordingHost other("127.0.0.1", other_server.address().port());
  other.LogIn("bob@example.org", "secret", "home", JLoginFlag::kQuickOnline);
  GoOnline();

  std::atomic<int> inside = 0;
  const auto call = [&](IJNetWork* peer) {
    // The peer is captured by value, because the parameter is gone when the hook runs; the counter
    // is shared by both hooks.
    return [&, peer](const Report& report) {
      if (report.number != JEvent::kPresence) return;
      // Each callback waits here for the other, so both threads are inside a callback when they
      // call each other. If such a call had to wait for the peer's callback to end, neither would
      // return.
      for (++inside; inside < 2;) std::this_thread::yield();
      peer->ExecuteCommand(JCommand::kPing, 0, nullptr, 0);
      peer->Signout();
    };
  };
  host_.SetHook(call(other.network()));
  other.SetHook(call(host_.network()));
  server_.Send("<presence/>");
  other_server.Send("<presence/>");
  host_.AwaitState(JState::kClosed);
  other.AwaitState(JState::kClosed);

  // A callback may not destroy its own object, but it may destroy another one.
  host_.SetHook([&](const Report&) { other.Destroy(); });
  Login();
  host_.AwaitState(JState::kOnline);
  EXPECT_EQ(other.network(), nullptr);
  // The hook refers to other, a local object that ends before host_ does.
  host_.SetHook(nullptr);
}

}  // namespace
}  // namespace test
