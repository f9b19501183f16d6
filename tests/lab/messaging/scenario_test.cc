// Messaging against a real server, through the shared library's public interface alone.
// The server is Prosody, or ejabberd when "./run ejabberd" has set VORKATEL_EJABBERD.

#include <dlfcn.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <regex>

#include "tests/lab/ejabberd.h"
#include "tests/lab/lab.h"
#include "tests/lab/process.h"
#include "tests/lab/prosody.h"
#include "tests/lab/standard_client.h"
#include "tests/lab/stream_server.h"
#include "tests/support/recording_host.h"

namespace {

using lab::Prosody;
using test::RecordingHost;
using test::Report;
using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::MatchesRegex;
using testing::Not;
using testing::StartsWith;

// Only the variable's presence counts, so an empty value picks ejabberd too. Tests hold either
// server through the common base class, and take addresses and passwords from Prosody's static
// functions in both cases.
std::unique_ptr<lab::Server> StartServer(const lab::ProsodyOptions& options = {}) {
  if (std::getenv("VORKATEL_EJABBERD")) return std::make_unique<lab::Ejabberd>(options);
  return std::make_unique<Prosody>(options);
}

// The example host as a user starts it, logging in as Alice through `port`.
std::unique_ptr<lab::Process> StartExampleHost(uint16_t port) {
  auto host = std::make_unique<lab::Process>(lab::Command{
      lab::Program("example_host"), Prosody::Jid("alice"), lab::kServerName, std::to_string(port)});
  host->WriteLine(Prosody::Password("alice"));
  return host;
}

// A recording host for one account: tests name a person, and the address, password and resource
// follow from that. Begin only starts a log-in and hands back what Login returned, for tests that
// look at the reports one by one, while GoOnline comes back once the user is present.
class User : public RecordingHost {
 public:
  // For tests that change the settings first, as the one with the proxies does. The other
  // constructor connects straight to the server's port.
  User(const std::string& name, const tagJNetSettings& settings)
      : RecordingHost(settings), name_(name) {}
  User(const std::string& name, const lab::Server& server)
      : User(name, Settings(lab::kServerName, server.port())) {}
  // Before this class's part is gone, while the network object may still be calling it.
  ~User() override { Destroy(); }

  std::string jid() const { return Prosody::Jid(name_); }
  // The resource has to be the one that Begin and LogIn use. GoOnline waits for a presence from
  // exactly this address, and would run into its limit if the two differed.
  std::string full_jid() const { return jid() + "/home"; }

  // An empty password stands for the account's own, so this cannot try an empty one.
  int Begin(int flags, const std::string& password = "") {
    return network()->Login(jid(), password.empty() ? Prosody::Password(name_) : password, "home",
                            JShow::kAvailable, flags);
  }

  // Until the server has echoed the first presence, and so counts the user as available.
  void GoOnline() {
    LogIn(jid(), Prosody::Password(name_));
    Await<CStatusOperator>(JEvent::kPresence, [&](auto& o) { return o.m_jid == full_jid(); });
  }

  // Posts a new data object that `fill` has filled.
  template <typename T, typename Fill>
  void Send(int command, Fill fill) {
    // ASSERT_EQ may only stand in a function that returns void, and it leaves just this function.
    // After a failed Post the test itself goes on to its next line.
    const auto object = MakeRef<T>();
    fill(*object);
    ASSERT_EQ(Post(command, object), 0);
  }

  template <typename T, typename Test>
  T Await(int event, Test test) {
    // The kind is compared as well as the number, because failures and events share numbers: there
    // is an event 0x4 and a failure 0x4. The object is tested before As, so a report without one
    // is passed over. The caller gets a T by value, and need not keep the report.
    return RecordingHost::Await([&](const Report& report) {
             return report.kind == Report::kEvent && report.number == event && report.object &&
                    test(report.As<T>());
           })
        .template As<T>();
  }

  template <typename T>
  T Await(int event) {
    // Takes the event by its number alone. The caller must know that it carries a T, since nothing
    // here looks whether it has an object.
    return AwaitEvent(event).As<T>();
  }

  // Takes the next reports as they come and passes over none, unlike Await. A report too many or
  // out of order therefore shows up as a wrong title.
  std::vector<std::string> NextTitles(size_t count) {
    std::vector<std::string> titles(count);
    for (std::string& title : titles) title = Next().Title();
    return titles;
  }

 private:
  const std::string name_;
};

// What the network object read, as one text.
class Trace final : public IJNetWorkLogSink {
 public:
  void OnReceived(const char* text, int length) override {
    // The text wraps what was read in this heading of six characters and one character at the end,
    // so a length of 20 yields 13 characters. Without the wrapping, a stanza that came in two
    // reads is whole again in `received_`, and a search can find it. The length must be at least
    // 7.
    constexpr std::string_view kFrame = "RECV:\n";
    const std::lock_guard lock(mutex_);
    received_.append(text + kFrame.size(), length - kFrame.size() - 1);
  }
  void OnSent(const char*, int) override {}
  void OnLine(const char*, ...) override {}

  // Gives a copy made under the lock, so that a test can poll and search it while the network
  // object goes on appending.
  std::string received() {
    const std::lock_guard lock(mutex_);
    return received_;
  }

 private:
  std::mutex mutex_;
  std::string received_;
};

TEST(MessagingTest, RunsInTheSharedLibrary) {
  Dl_info origin;
  // Asks the loader which file holds the function. Were the library linked in statically, this
  // would be the test program, and the tests here would say nothing about the shared library.
  ASSERT_TRUE(dladdr(reinterpret_cast<void*>(&CreateJNetWork), &origin));
  EXPECT_THAT(origin.dli_fname, HasSubstr("libVorkatel.so"));
}

TEST(MessagingTest, LogsInInBothModesWithItsEventsInOrder) {
  const auto server = StartServer({.friends = {{"alice", "bob"}}});
  User alice("alice", *server);

  // The quick mode reports two events. The plain one ends with the same two, and puts four others
  // before them.
  ASSERT_EQ(alice.Begin(JLoginFlag::kQuickOnline), 0);
  EXPECT_THAT(alice.NextTitles(2), ElementsAre("event 0x1 code 4", "event 0xf"));
  // An answered request shows that a quick log-in leaves a working connection. Log-out and Take
  // then clear the record, so that the six titles below belong to the second log-in alone.
  alice.Send<CVCardOperator>(JCommand::kPublishVCard, [](auto&) {});
  alice.AwaitEvent(JEvent::kPublishVCard);
  alice.LogOut();
  alice.Take();

  ASSERT_EQ(alice.Begin(JLoginFlag::kPlain), 0);
  EXPECT_THAT(alice.NextTitles(6),
              ElementsAre("event 0x1 code 3", "event 0x4", "event 0xc code 3", "event 0x3 code 1",
                          "event 0x1 code 4", "event 0xf code 1"));
  std::string jid;
  EXPECT_TRUE(alice->GetJid(jid));
  EXPECT_EQ(jid, alice.full_jid());
}

TEST(MessagingTest, LogsInThroughBothProxies) {
  const auto server = StartServer();
  const lab::HttpsProxy https("user", "pass");
  const lab::SocksProxy socks("user", "pass");
  // The number is the proxy's type in the settings: 1 goes with the HTTPS proxy and 2 with the
  // SOCKS proxy.
  for (const auto& [type, port] : {std::pair{1, https.port()}, {2, socks.port()}}) {
    tagJNetSettings settings = RecordingHost::Settings(lab::kServerName, server->port());
    settings.connectionType = tagJNetSettings::kThroughProxy;
    settings.proxyType = type;
    settings.proxyPort = port;
    std::strcpy(settings.proxyHost, lab::kServerName);
    std::strcpy(settings.proxyUser, "user");
    std::strcpy(settings.proxyPassword, "pass");
    // A temporary, destroyed at the end of this statement. If she stayed, the next round would log
    // in with the same account and resource, and the server would see a conflict.
    User("alice", settings).GoOnline();

    // The password becomes "Xass". The server's own password is still right, so a failure can only
    // come from the proxy, and it has to be the first thing reported.
    settings.proxyPassword[0] = 'X';
    User refused("alice", settings);
    refused.Begin(JLoginFlag::kPlain);
    EXPECT_EQ(refused.Next().Title(), "failure 0x18");
  }
}

TEST(MessagingTest, EachFailureIsReportedAndTheNextLoginSucceeds) {
  const auto server = StartServer();
  User alice("alice", *server);
  // The failure comes first and the change of state second, so a host knows the reason by the time
  // it learns that the log-in is over.
  alice.Begin(JLoginFlag::kPlain, "wrong");
  EXPECT_THAT(alice.NextTitles(2), ElementsAre("failure 0x1d", "event 0x1 code 6"));
  alice.GoOnline();

  // A second session with the same account and resource pushes out the first. This one is a
  // temporary and is gone again before Alice's reports are looked at.
  User("alice", *server).GoOnline();
  alice.AwaitFailure(JFailure::kResourceConflict);
  alice.AwaitState(JState::kClosed);
  alice->Signout();
  // Clears the reports of the session that ended, so that GoOnline waits for a new presence and
  // does not meet an old one.
  alice.Take();
  alice.GoOnline();

  server->Kill();
  alice.AwaitFailure(JFailure::kConnection);
  // The conflict above closed the state by itself, but a lost server leaves it at kOnline. LogOut
  // therefore has to come before the next Begin.
  EXPECT_EQ(alice->GetState(), JState::kOnline);
  alice.LogOut();
  alice.Take();

  // A refused connection ends the log-in, so that the host may simply try again.
  alice.Begin(JLoginFlag::kPlain);
  EXPECT_THAT(alice.NextTitles(2), ElementsAre("failure 0x18 code 5", "event 0x1 code 6"));
  EXPECT_EQ(alice->GetState(), JState::kClosed);

  // Alice's settings keep the port that was read when she was constructed, so the server must come
  // back on the same one.
  server->Restart();
  alice.GoOnline();
}

// The library sets no limit on a log-in, so a host does: the example gives up on a server that
// takes the connection and never speaks, and logs out.
TEST(MessagingTest, TheExampleHostGivesUpOnAServerThatNeverSpeaks) {
  // Reads until the client closes, which an empty read tells. Returning sooner would end the
  // conversation from the server's side, and the example would see a broken connection instead of
  // silence.
  const lab::StreamServer silent([](lab::Connection& client) {
    while (!client.Read().empty()) {
    }
  });
  const auto host = StartExampleHost(silent.port());
  // This wait has to outlast the example's own limit for a log-in, so it gets 90 seconds, more
  // than the 60 of kPatience.
  EXPECT_TRUE(host->AwaitLine("the log-in took too long", std::chrono::seconds(90)));
  EXPECT_TRUE(host->AwaitLine("offline"));
  // A log-in that never succeeded makes the example fail. In the next test it was online once, and
  // ends with success although the connection broke.
  EXPECT_EQ(host->Finish(), EXIT_FAILURE);
}

// A connection that breaks keeps its state until the host logs out, as the example does, and so it
// can say that a message was not sent.
TEST(MessagingTest, TheExampleHostLogsOutOfAConnectionThatBroke) {
  const auto server = StartServer();
  const auto host = StartExampleHost(server->port());
  // The server may only be killed once the log-in is complete, or this would test a failed log-in
  // and not a broken connection.
  ASSERT_TRUE(host->AwaitLine("online"));
  server->Kill();
  EXPECT_TRUE(host->AwaitLine("failure kConnection"));
  EXPECT_TRUE(host->AwaitLine("offline"));
  host->WriteLine("say " + Prosody::Jid("bob") + " anyone there?");
  EXPECT_TRUE(host->AwaitLine("not sent: the connection has closed"));
  EXPECT_EQ(host->Finish(), EXIT_SUCCESS);
}

// What others write reaches the example's terminal without a control, of C0, DEL or C1, that could
// steer it.
TEST(MessagingTest, TheExampleHostPrintsNoControlThatOthersSend) {
  const auto server = StartServer();
  const auto host = StartExampleHost(server->port());
  ASSERT_TRUE(host->AwaitLine("online"));
  User bob("bob", *server);
  bob.GoOnline();
  // A tab, DEL, and the C1 control that opens a command as ESC [ does, with its command.
  const std::string body =
      "a\tb\x7F\xC2\x9B"
      "2J\xC3\xA9";
  // The literal for the body is split after \x9B because a hex escape takes in every hex digit
  // that follows, and would swallow the 2.
  bob.Send<CMessageOperator>(JCommand::kMessage, [&](auto& o) {
    o.m_to = Prosody::Jid("alice") + "/example", o.m_body = body;
  });
  const std::optional<std::string> line = host->AwaitLine("message ");
  ASSERT_TRUE(line);
  // The tab becomes one blank, and DEL and the C1 control one each, which makes the two blanks
  // before "2J". The control's two bytes, C2 9B, count as one character, and the two bytes of the
  // é pass unchanged. What remains of the command is plain text.
  EXPECT_THAT(*line, testing::EndsWith(": a b  2J\xC3\xA9"));
}

// Bob uses a standard client, which writes what such clients write, and sees what they see.
TEST(MessagingTest, AStandardClientAndTheLibraryUnderstandEachOther) {
  const auto server = StartServer({.friends = {{"alice", "bob"}}, .offline_messages = true});
  lab::StandardClient bob("bob", *server);
  User alice("alice", *server);
  const std::string bobs = Prosody::Jid("bob");
  // Waits for the message with this body and gives its sender, so each call needs a body of its
  // own.
  const auto from_bob = [&](const std::string& body) {
    return alice
        .Await<CMessageOperator>(JEvent::kMessage, [&](auto& o) { return o.m_body == body; })
        .m_from;
  };

  // The server has kept the first once it has passed on the second.
  bob.Do("send chat " + alice.jid() + " while you were out");
  bob.Do("send chat " + bobs + " kept");
  bob.LinesUntil("message " + bobs + "/");
  // Not before this point: had she been online already, the message would have come to her
  // directly and not from the server's store.
  alice.GoOnline();
  // MatchesRegex compares the whole text, so a fraction of a second or a time zone behind the time
  // would fail.
  EXPECT_THAT(alice
                  .Await<CMessageOperator>(JEvent::kMessage,
                                           [](auto& o) { return o.m_body == "while you were out"; })
                  .m_stamp,
              MatchesRegex("20[0-9]{6}T[0-9]{2}:[0-9]{2}:[0-9]{2}"));

  // Neither type is "chat", yet both must arrive as the same kMessage event that chat uses.
  for (const std::string type : {"normal", "none"}) {
    bob.Do("send " + type + " " + alice.jid() + " typed " + type);
    EXPECT_THAT(from_bob("typed " + type), StartsWith(bobs + "/"));
  }

  Trace trace;
  alice->SetLogSink(&trace);
  alice.Send<CCustomIqOperator>(JCommand::kCustomIq, [](auto& o) {
    o.m_payload =
        "<iq type='get' to='lab.example' id='d1'>"
        "<query xmlns='http://jabber.org/protocol/disco#info'/></iq>";
    o.AddRef();
  });
  const std::regex answer(R"(<iq [^>]*id=['"]d1['"][^>]*>)");
  // `found` holds iterators into this string, not copies. It must therefore live outside the
  // lambda and stay unchanged after the search that succeeds.
  std::string received;
  std::smatch found;
  ASSERT_TRUE(lab::WaitFor([&] {
    received = trace.received();
    return std::regex_search(received, found, answer) &&
           found.str().find("result") != std::string::npos;
  }));
  // `trace` was declared after `alice` and is destroyed before her, so the network object must let
  // go of it first.
  alice->SetLogSink(nullptr);
  EXPECT_THAT(found.suffix().str(), StartsWith("<query xmlns=")) << found.str();

  // The server refuses to make her invisible, and tells her so; to Bob she stays as she was.
  bob.LinesUntil("presence " + alice.full_jid() + " available");
  alice.Send<CStatusOperator>(JCommand::kSetStatus, [](auto& o) { o.m_show = JShow::kInvisible; });
  const auto refused = alice.AwaitFailure(JFailure::kSetStatus).As<CStatusOperator>();
  EXPECT_EQ(refused.m_show, JShow::kInvisible);
  EXPECT_EQ(refused.m_jid, alice.full_jid());
  // This message marks an end. It leaves after the refused status, so any presence which that
  // status had caused would reach Bob before it, and stand among the lines that LinesUntil
  // returns.
  alice.Send<CMessageOperator>(JCommand::kMessage,
                               [&](auto& o) { o.m_to = bobs, o.m_body = "still here"; });
  EXPECT_THAT(bob.LinesUntil("message " + alice.full_jid() + " chat still here"),
              Not(Contains(StartsWith("presence " + alice.full_jid()))));
  EXPECT_EQ(alice->GetState(), JState::kOnline);

  // The refusal comes a round trip late, after the status that she chose next, and names the one
  // that it refuses.
  alice.Send<CStatusOperator>(JCommand::kSetStatus,
                              [](auto& o) { o.m_show = JShow::kInvisible, o.m_status = "gone"; });
  // Sent without waiting for the answer to the first, so the refusal arrives when "lunch" is
  // already the latest status. A library that reported its current status would name the wrong one
  // below.
  alice.Send<CStatusOperator>(JCommand::kSetStatus,
                              [](auto& o) { o.m_show = JShow::kAway, o.m_status = "lunch"; });
  const auto late = alice.AwaitFailure(JFailure::kSetStatus).As<CStatusOperator>();
  EXPECT_EQ(late.m_show, JShow::kInvisible);
  EXPECT_EQ(late.m_status, "gone");
  // The second status is not lost along with the refused one: Bob hears of it.
  bob.LinesUntil("presence " + alice.full_jid() + " available");

  alice.LogOut();
  bob.LinesUntil("presence " + alice.full_jid() + " unavailable");
  // With kNone she logs in without announcing herself. GoOnline would wait for an echo of a
  // presence that is never sent, so the test waits for the state instead.
  ASSERT_EQ(alice->Login(alice.jid(), Prosody::Password("alice"), "home", JShow::kNone,
                         JLoginFlag::kPlain),
            0);
  alice.AwaitState(JState::kOnline);
  alice.Send<CMessageOperator>(JCommand::kMessage,
                               [&](auto& o) { o.m_to = bobs, o.m_body = "unseen"; });
  // Again the message marks the end: had she been announced at log-in, the line would come before
  // it.
  EXPECT_THAT(bob.LinesUntil("message " + alice.full_jid() + " chat unseen"),
              Not(Contains("presence " + alice.full_jid() + " available")));
}

// Anyone may send us an error, but only the own server speaks for the own status, and only a room
// that we addressed may turn us away.
TEST(MessagingTest, AStrangerCannotRefuseOurPresence) {
  const auto server = StartServer();
  User alice("alice", *server), carol("carol", *server);
  alice.GoOnline();
  carol.GoOnline();
  const std::string conflict =
      "<error type='cancel'><conflict xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error>";
  carol.Send<CCustomIqOperator>(JCommand::kCustomIq, [&](auto& o) {
    const std::string to = "<presence xmlns='jabber:client' to='" + alice.full_jid() + "'";
    // The payload holds three stanzas, none of them an iq, and goes out as written. The first
    // error is bare, the second has an id, and the third has the element that marks a room's
    // presence.
    o.m_raw = true;
    o.m_payload = to + " type='error'>" + conflict + "</presence>" + to +
                  " type='error' id='alice_1'>" + conflict + "</presence>" + to +
                  " type='error'><x xmlns='http://jabber.org/protocol/muc'/>" + conflict +
                  "</presence>";
    o.AddRef();
  });
  // The server keeps the order of what one user sends to another. Once this has arrived, so have
  // the three errors, and whatever they caused is in Alice's reports.
  carol.Send<CMessageOperator>(JCommand::kMessage,
                               [&](auto& o) { o.m_to = alice.full_jid(), o.m_body = "done"; });
  alice.Await<CMessageOperator>(JEvent::kMessage, [](auto& o) { return o.m_body == "done"; });
  for (const Report& report : alice.Take()) {
    // Comparing only the start covers a title with a code behind the number as well as one
    // without.
    EXPECT_THAT(report.Title(), Not(StartsWith("failure 0x4"))) << report.Title();
    EXPECT_THAT(report.Title(), Not(StartsWith("failure 0x11"))) << report.Title();
  }
}

TEST(MessagingTest, ChatArrivesWholeAndInOrderThoughTheSenderLeavesAtOnce) {
  const auto server = StartServer();
  User alice("alice", *server), bob("bob", *server);
  alice.GoOnline();
  bob.GoOnline();

  constexpr int kCount = 300;
  // The five characters that XML has to escape, and two letters of three UTF-8 bytes each.
  const std::string text = " <&'\"> \xE4\xBD\xA0\xE5\xA5\xBD";
  alice.Send<CChatStateOperator>(JCommand::kChatState,
                                 [&](auto& o) { o.m_to = bob.jid(), o.m_state = o.kPaused; });
  for (int i = 0; i < kCount; ++i) {
    alice.Send<CMessageOperator>(JCommand::kMessage, [&](auto& o) {
      o.m_to = bob.jid(), o.m_body = std::to_string(i) + text, o.picture_url("picture");
    });
  }
  // Nothing has waited for the messages to leave, so Destroy must see them out before it closes
  // the connection. The destructor of User calls it once more, so a second call has to be
  // harmless.
  alice.Destroy();

  EXPECT_EQ(bob.Await<CChatStateOperator>(JEvent::kChatState).m_from, alice.full_jid());
  for (int i = 0; i < kCount; ++i) {
    // Takes whichever message comes next and expects it to be number i, so one that is lost,
    // doubled or overtaken shows at once. ASSERT then ends the test; otherwise each later round
    // would fail too, and the last could wait for its full limit.
    const auto message = bob.Await<CMessageOperator>(JEvent::kMessage);
    ASSERT_EQ(message.m_body, std::to_string(i) + text);
    ASSERT_EQ(message.m_from, alice.full_jid());
    ASSERT_EQ(message.picture_url(), "picture");
  }
}

TEST(MessagingTest, AHostThatExitsWhileOnlineEndsCleanlyAndLosesNothing) {
  const auto server = StartServer();
  User bob("bob", *server);
  bob.GoOnline();
  lab::Process alice({lab::Program("lab_leaving_host"), std::to_string(server->port()),
                      Prosody::Jid("alice"), Prosody::Password("alice"), bob.jid()});
  // The program returns what Post gave it, so 0 says that the message was accepted as well as that
  // the exit was clean.
  EXPECT_EQ(alice.Finish(), 0);
  EXPECT_EQ(bob.Await<CMessageOperator>(JEvent::kMessage).m_body, "goodbye");
}

TEST(MessagingTest, StrangersBecomeContactsAndSeeEachOthersPresence) {
  const auto server = StartServer();
  User alice("alice", *server), bob("bob", *server);
  alice.GoOnline();
  bob.GoOnline();
  // The event that answers a roster command has the command's own number, so one argument serves
  // for both.
  const auto change_roster = [&](int command, int mode) {
    CRosterItem item;
    item.m_jid = bob.jid(), item.m_name = "Bobby", item.m_groups = {"Friends"};
    alice.Send<CRosterItemOperator>(command, [&](auto& o) { o.m_mode = mode, o.add(item); });
    alice.AwaitEvent(command);
  };
  // Passes over pushes with another subscription, since one change may cause several. It gives a
  // copy of the first item, and expects each roster event to have one.
  const auto pushed = [&](TProtocolBase::eSubscribe subscription) {
    return *alice
                .Await<CRosterItemOperator>(
                    JEvent::kRoster,
                    [&](auto& o) { return o.m_items.front()->m_subscription == subscription; })
                .m_items.front();
  };
  const auto bobs_presence = [&](int show) {
    return alice.Await<CStatusOperator>(
        JEvent::kPresence, [&](auto& o) { return o.m_jid == bob.full_jid() && o.m_show == show; });
  };

  // Added before she asks for the subscription, so that the contact already has its name and
  // group. The push that follows Bob's consent must still show both.
  change_roster(JCommand::kAddContact, CRosterItemOperator::kSet);
  alice.Send<CSubcribeOperator>(JCommand::kSubscription, [&](auto& o) {
    // The message contains "]]>", which ends a CDATA section and may not stand bare in XML text,
    // so it only arrives whole if it is escaped.
    o.m_to = bob.jid(), o.m_nick = "Alice", o.m_message = "we met ]]> yesterday";
  });
  const auto request = bob.Await<CSubcribeOperator>(JEvent::kSubscription);
  EXPECT_EQ(request.m_from, alice.jid());
  EXPECT_EQ(request.m_nick, "Alice");
  EXPECT_EQ(request.m_message, "we met ]]> yesterday");
  // The answer goes to the address in the request, as a real host would send it. It lets Alice see
  // Bob's presence but not the reverse, which is why the push below says kTo.
  bob.Send<CSubcribeOperator>(JCommand::kSubscription,
                              [&](auto& o) { o.m_to = request.m_from, o.m_kind = o.kSubscribed; });
  EXPECT_EQ(alice.Await<CSubcribeOperator>(JEvent::kSubscription).m_kind,
            CSubcribeOperator::kSubscribed);
  const CRosterItem contact = pushed(TProtocolBase::eSubscribe::kTo);
  EXPECT_EQ(contact.m_name, "Bobby");
  EXPECT_THAT(contact.m_groups, ElementsAre("Friends"));

  // The two were no friends on this server at the start, so this presence can only come from the
  // consent just given.
  bobs_presence(JShow::kAvailable);
  bob.Send<CStatusOperator>(JCommand::kSetStatus,
                            [](auto& o) { o.m_show = JShow::kAway, o.m_status = "lunch"; });
  EXPECT_EQ(bobs_presence(JShow::kAway).m_status, "lunch");
  bob.Send<CBasicdataOperator>(JCommand::kBasicData, [](auto& o) { o.m_mood = "merry"; });
  alice.Await<CBasicdataOperator>(JEvent::kBasicData, [](auto& o) { return o.m_mood == "merry"; });
  bob.LogOut();
  // Logging out reaches the contact as an ordinary presence event, with kNone as what it shows.
  bobs_presence(JShow::kNone);

  change_roster(JCommand::kRemoveContact, CRosterItemOperator::kRemove);
  pushed(TProtocolBase::eSubscribe::kRemove);
}

TEST(MessagingTest, AForgedRosterPushIsDeliveredButNotBelieved) {
  const auto server = StartServer();
  User alice("alice", *server), eve("carol", *server);
  alice.GoOnline();
  eve.GoOnline();
  eve.Send<CCustomIqOperator>(JCommand::kCustomIq, [&](auto& o) {
    // Both forged stanzas begin with this. The server adds Carol's address as the sender, and by
    // that the library can tell that the push is not from Alice's own server.
    const std::string iq =
        "<iq xmlns='jabber:client' type='set' id='1' to='" + alice.full_jid() + "'>";
    o.m_raw = true;
    o.m_payload = iq + "<query xmlns='jabber:iq:roster'><item jid='eve@x'/></query></iq>" + iq +
                  "<query xmlns='http://jabber.org/protocol/muc#owner'><item/></query></iq>";
    o.AddRef();
  });
  // The second stanza causes this event. It came after the forged push, so that one has been dealt
  // with by now, and a kRoster event would already be among the reports.
  alice.AwaitEvent(JEvent::kMicrophone);
  for (const Report& report : alice.Take()) EXPECT_NE(report.number, JEvent::kRoster);
}

TEST(MessagingTest, TheServerKeepsAVCardWithItsPhotoAndPrivateValues) {
  const auto server = StartServer();
  User alice("alice", *server), bob("bob", *server);
  alice.GoOnline();
  bob.GoOnline();

  std::string photo;
  // Since 7 is odd, the values run through all 256 bytes before they repeat: i = 37 gives 259,
  // which wraps to 3. The photo thus has zero bytes and sequences that are no UTF-8, which only
  // survive if they are encoded for the way.
  for (int i = 0; i < 50'000; ++i) photo += static_cast<char>(i * 7);
  const auto published = MakeRef<CVCardOperator>();
  // The fields below 4 stay as the new object has them. The comparison with Bob's card covers
  // those too, so the library must not fill them in on the way.
  for (int i = 4; i < CVCardOperator::kFieldCount; ++i) published->m_fields[i] = std::to_string(i);
  published->m_photo.SetData(photo.data(), static_cast<int>(photo.size()));
  published->m_photo.m_type = "image/png";
  published->m_photo.m_unchanged = false;
  alice.Post(JCommand::kPublishVCard, published);
  alice.AwaitEvent(JEvent::kPublishVCard);

  bob.Send<CVCardOperator>(JCommand::kVCard,
                           [&](auto& o) { o.m_jid = alice.jid(), o.m_fullRequest = true; });
  const auto card =
      bob.Await<CVCardOperator>(JEvent::kVCard, [&](auto& o) { return o.m_jid == alice.jid(); });
  EXPECT_EQ(card.m_fields, published->m_fields);
  EXPECT_EQ(card.m_photo.m_type, "image/png");
  // The length is passed because the very first byte is zero. EXPECT_TRUE keeps a failure from
  // printing 50,000 bytes twice.
  EXPECT_TRUE(std::string(card.m_photo.m_data.get(), card.m_photo.m_length) == photo);

  alice.Send<CPrivateOperator>(JCommand::kWriteStorage, [](auto& o) {
    o.m_items.emplace_back().m_name = "theme", o.m_items.back().m_value = "<dark>";
  });
  alice.AwaitEvent(JEvent::kWriteStorage);
  // Both ask for the same storage, but it belongs to the account: Bob must find nothing of what
  // Alice wrote. A name that was never stored gives an empty value and no failure.
  for (User* user : {&alice, &bob}) user->Post(JCommand::kReadStorage);
  const auto stored = alice.Await<CPrivateOperator>(JEvent::kReadStorage);
  EXPECT_EQ(stored.GetValue("theme"), "<dark>");
  EXPECT_EQ(stored.GetValue("other"), "");
  EXPECT_EQ(bob.Await<CPrivateOperator>(JEvent::kReadStorage).Size(), 0u);
}

TEST(MessagingTest, ARoomIsCreatedJoinedTalkedInAndLeft) {
  const auto server = StartServer();
  User alice("alice", *server), bob("bob", *server);
  alice.GoOnline();
  bob.GoOnline();
  // Servers fold this part of an address to lower case, yet the library is expected to report the
  // room as the host spelled it.
  const std::string room = std::string("Den@") + Prosody::kRoomService;
  // The same command creates a room and joins one. Alice comes first and so creates it; Bob later
  // finds it there.
  const auto enter = [&](User& user, const char* nick) {
    user.Send<CCreateRoomOperator>(JCommand::kEnterRoom, [&](auto& o) {
      o.m_roomJid = room, o.m_nick = nick, o.m_roomName = "The Den";
    });
  };
  const auto occupant = [](User& user, int event, const std::string& nick) {
    return user.Await<CRoomMemberInfo>(event, [&](auto& o) { return o.m_roomNick == nick; });
  };
  const auto kick = [&](User& user, const char* nick) {
    user.Send<CKickOperator>(JCommand::kKick, [&](auto& o) { o.m_to = room, o.m_nick = nick; });
  };

  enter(alice, "A");
  EXPECT_EQ(alice.Await<CRoomBaseInfo>(JEvent::kRoomCreated).m_roomJid, room);
  // The invitation goes to the room, which passes it on, so m_to is the room and m_jid the guest.
  alice.Send<CInviteOperator>(JCommand::kRoomInvitation, [&](auto& o) {
    o.m_to = room, o.m_jid = bob.jid(), o.m_reason = "come";
  });
  EXPECT_EQ(bob.Await<CInviteOperator>(JEvent::kRoomInvitation).m_reason, "come");
  // Bob has not entered yet, so the room's name has to be available to somebody outside it.
  bob.Send<CQueryRoomOperator>(JCommand::kRoomInfo, [&](auto& o) { o.m_to = room; });
  EXPECT_EQ(bob.Await<CQueryRoomOperator>(JEvent::kRoomInfo).m_roomName, "The Den");

  // A nickname that is taken keeps him out, and he hears so.
  enter(bob, "A");
  EXPECT_EQ(bob.AwaitFailure(JFailure::kRoomPresence).As<CRoomMemberInfo>().m_roomNick, "A");
  enter(bob, "B");
  // The affiliation is lasting and comes from having created the room, while the role holds for
  // one visit.
  EXPECT_EQ(occupant(bob, JEvent::kRoomPresence, "A").m_affiliation,
            TProtocolBase::eAffiliation::kOwner);
  EXPECT_EQ(occupant(bob, JEvent::kRoomPresence, "B").m_role, TProtocolBase::eRole::kParticipant);
  // The room shows Alice, its owner, the real address behind Bob's nickname.
  EXPECT_EQ(occupant(alice, JEvent::kRoomPresence, "B").m_jid, bob.full_jid());

  // Used twice: here to change her status in the room, and at the end to leave it.
  const auto herself = MakeRef<CRoomMemberInfo>();
  herself->m_roomJid = room, herself->m_roomNick = "A", herself->m_show = JShow::kAway;
  alice.Post(JCommand::kRoomPresence, herself);
  EXPECT_EQ(occupant(alice, JEvent::kRoomPresence, "A").m_show, JShow::kAway);

  bob.Send<CMessageOperator>(JCommand::kRoomMessage,
                             [&](auto& o) { o.m_to = room, o.m_body = "hello"; });
  const auto heard = alice.Await<CMessageOperator>(JEvent::kRoomMessage);
  EXPECT_EQ(heard.m_body, "hello");
  // In a room the sender is the room's address with the nickname behind it, not Bob's own address.
  EXPECT_THAT(heard.m_from, testing::EndsWith("/B"));

  // Addressed to one occupant through the room, this arrives as kMessage and not as kRoomMessage.
  bob.Send<CMessageOperator>(JCommand::kMessage,
                             [&](auto& o) { o.m_to = room + "/A", o.m_body = "in private"; });
  EXPECT_EQ(alice.Await<CMessageOperator>(JEvent::kMessage).m_body, "in private");

  // A participant may not remove the owner, so Bob gets a failure, while the same command from
  // Alice succeeds.
  kick(bob, "A");
  bob.AwaitFailure(JFailure::kKick);
  kick(alice, "B");
  // Being removed reaches Bob as the same event that Alice gets when she leaves of her own accord,
  // with the nickname of the one who is gone.
  occupant(bob, JEvent::kLeaveRoom, "B");
  alice.Post(JCommand::kLeaveRoom, herself);
  occupant(alice, JEvent::kLeaveRoom, "A");
}

}  // namespace
