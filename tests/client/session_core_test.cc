// The session interfaces of a network object, with the test as the server and the peer.

#include <cstdarg>
#include <cstdio>

#include "p2p/base/candidate_xml.h"
#include "services/session_router.h"
#include "session/fileshare/description.h"
#include "session/p2p_trans.h"
#include "session/session_message.h"
#include "tests/client/host_test.h"
#include "tests/client/slow_names.h"
#include "tests/support/stream_splitter.h"
#include "tests/support/temp_folder.h"
#include "vorkatel/vorkatel.h"

namespace test {
namespace {

using testing::AllOf;
using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

constexpr char kBob[] = "bob@example.org/work";

// Hears all that a host can hear of transfers.
class Observer final : public ISessionObjObserver, public IJFileTransferObserver {
 public:
  // The order matters: attaching to the server brings the event in which OnSessionEvent sets
  // files, and the next line already uses that pointer.
  explicit Observer(IJNetWork* network) : server_(network->GetSessionObjServer()) {
    server_->AttachObserver(this);
    files->AttachObserver(this);
  }
  ~Observer() {
    files->DetachObserver(this);
    server_->DetachObserver(this);
  }

  // The detaching of a stranger waits for the network object's thread.
  std::vector<std::string> Take() {
    server_->DetachObserver(nullptr);
    const std::lock_guard lock(mutex_);
    // The list is handed over and left empty, so each Take shows only what was heard since the one
    // before.
    return std::exchange(heard_, {});
  }

  IJFileTransfer* files = nullptr;
  // The answer that OnFileState gives. With 1 a state goes on to the session observers and is
  // heard a second time as an "action"; with 0 it stops at the file observer. It is atomic because
  // the test changes it while callbacks may read it on another thread.
  std::atomic<int> state_result = 1;

 private:
  // Turns each event into one line of text. The event that brings files is recorded as a "code"
  // like the others, which is why the fixture can expect it. Only file states are spelled out, as
  // their action and parameter.
  void OnSessionEvent(int code, void* data, int32_t*) override {
    if (code == JSessionEvent::kFileTransfer) files = static_cast<IJFileTransfer*>(data);
    if (code != JSessionEvent::kFileState) return Hear("code " + std::to_string(code));
    const auto& report = *static_cast<CSessionOperator*>(data);
    std::string text = "action " + std::to_string(report.m_action) + " " + report.m_param;
    // Only an offer that carries items gets the longer form. The host's own offers are heard as a
    // bare "action 1 note", so GetFileItem has to be checked for null before the loop.
    if (report.m_action == JSessionAction::kOffer && report.GetFileItem()) {
      text += " " + report.m_from + " " + report.m_to + " " + report.m_sessionId;
      // At returns null past the last item, which ends the loop. An item is written as
      // name:kind:size:height, so a file of 5 bytes with an image 40 high gives "a:1:5:40", and a
      // folder without an image ends in 0.
      for (unsigned i = 0; const auto* item = report.GetFileItem()->At(i); ++i) {
        text += " " + item->name + ":" + std::to_string(item->kind) + ":" +
                std::to_string(item->size) + ":" + std::to_string(item->height);
      }
    }
    Hear(text);
  }
  int OnFileState(const CJSessionId&, int state, int, const char* note) override {
    // A null note is written as "null", since adding a null pointer to a string is undefined.
    Hear("state " + std::to_string(state) + " " + (note ? note : "null"));
    return state_result;
  }
  // Progress is not recorded, so the exact lists that the tests expect do not depend on how often
  // it is reported.
  int OnFileProgress(const CJSessionId&, uint32_t, uint32_t, const std::string&,
                     uint32_t) override {
    return 1;
  }
  int OnFileDone(const CJSessionId&, std::string, int, int) override { return 1; }
  int OnFileStart(const CJSessionId&, std::string, int, int) override { return 1; }
  int OnNextFile(const CJSessionId&, const std::string&) override { return 1; }

  void Hear(std::string text) {
    const std::lock_guard lock(mutex_);
    heard_.push_back(std::move(text));
  }

  ISessionObjServer* const server_;
  std::mutex mutex_;
  std::vector<std::string> heard_;
};

struct LineLog final : IJNetWorkLogSink {
  void OnReceived(const char*, int) override {}
  void OnSent(const char*, int) override {}
  void OnLine(const char* format, ...) override {
    // The arguments are gone when the call returns, so the line is formatted here and now.
    // Anything beyond 255 characters is cut off.
    char line[256];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);
    lines.emplace_back(line);
  }
  std::vector<std::string> lines;
};

class SessionCoreTest : public HostTest {
 protected:
  // Attaching alone brings these two events. Taking them here checks that, and lets each test
  // start with an empty list.
  SessionCoreTest() { EXPECT_THAT(observer_.Take(), ElementsAre("code 5", "code 6")); }

  // Plays Bob offering files to Alice. The id also names the session, the items go into the
  // manifest as they are, and the "hi" in the description is what the observers hear as the note.
  void ReceiveOffer(const std::string& id, const std::string& items) {
    Receive(std::string("<iq type='set' id='i' from='") + kBob +
            "' to='alice@example.org/home'><session xmlns='" + p2p::NS_SESSION +
            "' type='initiate' id='" + id + "' initiator='" + kBob + "'><description xmlns='" +
            p2p::NS_FILE_SHARE + "'><manifest>" + items +
            "</manifest><protocol><http><url name='source-path'>/s/</url></http></protocol>"
            "<u>hi</u></description></session></iq>");
  }
  // The result is false when no transfer can be offered, as before a log-in, and several tests use
  // it to ask just that.
  bool Offer(Observer& by, CJSessionId* key) { return by.files->Send(kBob, &file_, key, "note"); }

  // Members are built in the order of their declaration: file_ needs the folder, and observer_
  // needs host_, which the base class has built by then. The observer is destroyed before the base
  // class, so it can still detach itself from a living network object.
  TempFolder folder_;
  const JFileRequest file_{folder_.Write("a.txt", "abc")};
  Observer observer_{host_.network()};
  CJSessionId key_;
};

TEST_F(SessionCoreTest, OfferReachesSessionObserversUnlessAFileObserverTakesIt) {
  GoOnline();
  ReceiveOffer("1",
               "<file size='5'><name>a</name><image width='30' height='40'/></file>"
               "<folder size='6'><name>b</name></folder>");
  EXPECT_THAT(observer_.Take(),
              ElementsAre("state 0 hi",
                          "action 1 hi bob@example.org/work alice@example.org/home "
                          "bob@example.org/work1 a:1:5:40 b:2:6:0"));

  // From here the file observer keeps the states to itself. Two offers follow but only one line is
  // heard: the first stops at the file observer, and the one with an empty manifest is not
  // reported at all.
  observer_.state_result = 0;
  ReceiveOffer("2", "<file size='5'><name>a</name></file>");
  ReceiveOffer("3", "");
  EXPECT_THAT(observer_.Take(), ElementsAre("state 0 hi"));
}

TEST_F(SessionCoreTest, RouterEndsTransfersOnlyWhileOnline) {
  CSessionOperator request;
  request.m_sessionType = SSessionBase::kFileTransfer;
  request.m_param = "no";
  request.m_reason.text("why");
  ISession& router = *host_->GetSession();
  // The request is complete except for its action, and is refused because nobody is logged in.
  // After GoOnline the same object is accepted.
  EXPECT_EQ(router.Request(&request), -1);
  GoOnline();

  // The common Matcher type lets matchers of different types share the table. A decline sends
  // m_param, "no", in its reject; abort and end send m_reason, "why", in a stanza before the
  // terminate; an accept sends nothing here.
  const std::pair<int, testing::Matcher<std::vector<std::string>>> cases[] = {
      {JSessionAction::kAccept, testing::IsEmpty()},
      {JSessionAction::kDecline, ElementsAre(AllOf(HasSubstr("\"reject\""), HasSubstr(">no<")))},
      {JSessionAction::kAbort, ElementsAre(HasSubstr(">why<"), HasSubstr("\"terminate\""))},
      {JSessionAction::kEnd, ElementsAre(HasSubstr(">why<"), HasSubstr("\"terminate\""))},
  };
  for (const auto& [action, sent] : cases) {
    request.m_action = action;
    // Each case has a session of its own, named by the number of its action, so that a session
    // ended by one case cannot affect the next.
    request.m_jsessionId = {std::to_string(action), kBob};
    ReceiveOffer(request.m_jsessionId.m_id, "<file size='5'><name>a</name></file>");
    // Drops what the host sent in answer to the offer, so that only the stanzas caused by the
    // request are compared.
    Sent();
    EXPECT_EQ(router.Request(&request), 0);
    Receive("");
    EXPECT_THAT(Sent(), sent) << action;
  }

  // A media type is accepted even though no such session exists, while a request without a session
  // type, or no request at all, gives -1.
  request.m_sessionType = SSessionBase::kMediaDevice2;
  EXPECT_EQ(router.Request(&request), 0);
  request.m_sessionType = SSessionBase::kNoSession;
  EXPECT_EQ(router.Request(&request), -1);
  EXPECT_EQ(router.Request(nullptr), -1);
  EXPECT_TRUE(router.SetHandle(this));
  EXPECT_EQ(router.GetResult(1), 0);
  router.Clear();
}

TEST_F(SessionCoreTest, RouterNeedsANetworkObjectAndTheSinkOfTheType) {
  GoOnline();
  CSessionOperator request;
  request.m_sessionType = SSessionBase::kOtherFileTransfer;
  // The host is online, so the first -1 can only come from the missing network object. Once that
  // is set, the type with a sink succeeds, and the media type, whose sink was given as null, still
  // fails.
  services::CSessionCorp router(nullptr);
  router.SetSinks(observer_.files, nullptr);
  EXPECT_EQ(router.Request(&request), -1);
  router.SetNetwork(host_.network());
  EXPECT_EQ(router.Request(&request), 0);
  request.m_sessionType = SSessionBase::kMediaDevice0;
  EXPECT_EQ(router.Request(&request), -1);
}

TEST_F(SessionCoreTest, StopCancelsWithANoteAndIsSilentWithoutOne) {
  GoOnline();
  // Keeps the session observers from hearing the states too, so that the stop with a note gives
  // one line below and not two.
  observer_.state_result = 0;
  // The count keeps nothing alive, and ends nothing.
  observer_.files->IncRef();
  observer_.files->DecRef();
  // The cast gives both entries one type, without which the type of the list could not be deduced.
  for (const char* note : {"bye", static_cast<const char*>(nullptr)}) {
    ASSERT_TRUE(Offer(observer_, &key_));
    // Drops the line that the offer itself caused, so that the count after Stop is that of the
    // stop alone.
    observer_.Take();
    observer_.files->Stop(&key_, note);
    Receive("");
    const std::vector<std::string> sent = Sent();
    EXPECT_THAT(sent, Contains(HasSubstr("\"terminate\"")));
    EXPECT_THAT(sent, Contains(HasSubstr(">bye<")).Times(note ? 1 : 0));
    EXPECT_THAT(observer_.Take(), testing::SizeIs(note ? 1 : 0));
  }
}

TEST_F(SessionCoreTest, StateThatNobodyHearsIsLogged) {
  GoOnline();
  LineLog log;
  // Only the session observer is detached. The file observer still hears the state and answers 1,
  // so it is passed on to a list that is now empty, and that is what gets logged.
  host_->GetSessionObjServer()->DetachObserver(&observer_);
  host_->SetLogSink(&log);
  EXPECT_TRUE(Offer(observer_, &key_));
  // The log is a local object, so the host must let go of it before the test ends.
  host_->SetLogSink(nullptr);
  EXPECT_THAT(log.lines, ElementsAre("CJSessionCore::NotifyOuterSessionSubject : Counts == 0 \n"));
}

TEST_F(SessionCoreTest, RelayInformationFromTheServerReachesTheAllocator) {
  GoOnline();
  Receive(
      "<iq type='set' id='r'><query xmlns='dadev:relayinfo'><relay><token>t</token>"
      "<server host='r'/></relay></query></iq>");
  // The result is checked as well, because the expectations inside would pass unnoticed if the
  // function were not run.
  EXPECT_TRUE(p2p::P2pTrans::Invoke([](p2p::P2pTrans& front_end) {
    EXPECT_EQ(front_end.port_allocator()->relay_info().relay_token, "t");
    EXPECT_THAT(front_end.port_allocator()->relay_info().relay_hosts, ElementsAre("r"));
  }));
}

TEST_F(SessionCoreTest, LogOutEndsTransfersAndTheNextLogInStartsAfresh) {
  // The first round starts from a new host, the second from one that has logged out, and both must
  // behave alike, beginning with an offer that is refused while offline.
  for (int round = 0; round < 2; ++round) {
    EXPECT_FALSE(Offer(observer_, &key_));
    GoOnline();
    // Logging out drops the session observers, so the second round needs this. In the first the
    // observer is already attached, and being attached again does not double the lines it hears.
    // The file observer is not attached anew, yet still hears the second round.
    host_->GetSessionObjServer()->AttachObserver(&observer_);
    observer_.Take();
    EXPECT_TRUE(Offer(observer_, &key_));
    EXPECT_EQ(key_.m_initiator, "alice@example.org/home");

    host_.LogOut();
    // The offer gives the first two lines and its end the next two. "code 0" comes last, after the
    // transfers have been ended.
    EXPECT_THAT(observer_.Take(), ElementsAre("state 0 note", "action 1 note", HasSubstr("state 3"),
                                              HasSubstr("action 3"), "code 0"));
    EXPECT_FALSE(host_->GetSessionObjServer()->DetachObserver(&observer_));
    ASSERT_TRUE(server_.WaitForDisconnect());
    EXPECT_THAT(server_.TakeStanzas(), Contains(HasSubstr("\"terminate\"")));
  }
}

TEST_F(SessionCoreTest, LostConnectionEndsTransfers) {
  GoOnline();
  EXPECT_TRUE(Offer(observer_, &key_));
  observer_.Take();
  server_.Hangup();
  // The failure may be reported before the transfers are closed down, so the loop below goes on
  // offering until an offer is refused.
  host_.AwaitFailure(JFailure::kConnection);
  while (Offer(observer_, &key_)) continue;

  // The loop may have added offers of its own, so the list is searched and not compared as a
  // whole. "code 0" belongs to a log-out and must not come with a lost connection.
  EXPECT_THAT(observer_.Take(), AllOf(Contains(HasSubstr("state 3")), Not(Contains("code 0"))));
}

TEST_F(SessionCoreTest, SecondNetworkObjectLeavesTheFirstOnesTransfersAlone) {
  GoOnline();
  EXPECT_TRUE(Offer(observer_, &key_));
  observer_.Take();
  ScriptedXmppServer server;
  RecordingHost second("127.0.0.1", server.address().port());
  Observer second_observer(second.network());

  second.LogIn("carol@example.org", "secret", "home", JLoginFlag::kQuickOnline);
  // Transfers belong to one network object at a time. While the first holds them, the second is
  // refused even after its log-in, and its log-out leaves the first one's transfer untouched.
  EXPECT_FALSE(Offer(second_observer, &key_));
  second.LogOut();
  EXPECT_THAT(observer_.Take(), testing::IsEmpty());
  EXPECT_TRUE(Offer(observer_, &key_));

  host_.LogOut();
  // Once the first object has logged out, a fresh log-in lets the second take the transfers over.
  second.LogIn("carol@example.org", "secret", "home", JLoginFlag::kQuickOnline);
  EXPECT_TRUE(Offer(second_observer, &key_));
}

// A peer takes a session only from its initiator, so a desktop session is named with the JID that
// the server bound, whichever form of the account the host gives.
TEST_F(HostTest, DesktopSessionsOfTheOwnAccountAreNamedWithTheBoundJid) {
  LoginScript elsewhere;
  // The server binds another resource than the "home" that the host's own address usually has, so
  // the name given and the name bound differ.
  elsewhere.bind = ReplaceAll(elsewhere.bind, "$JID", "alice@example.org/elsewhere");
  server_.SetScript(elsewhere);
  GoOnline();
  struct Sink final : IVNCManagerSink {
    int OnEvent(const VNCSessionKey*, int, void*) override { return 0; }
  } sink;
  IVNCViewerMgr& viewer = *CreateVNCViewerManager();
  // The own account gives the bound JID whether it comes bare, in other capitals or with another
  // resource. A different account is used as given.
  for (const auto& [given, named] : {
           std::pair{"alice@example.org", "alice@example.org/elsewhere"},
           {"Alice@Example.ORG/home", "alice@example.org/elsewhere"},
           {"alice@example.org/elsewhere", "alice@example.org/elsewhere"},
           {"carol@example.org", "carol@example.org"},
       }) {
    SCOPED_TRACE(given);
    ASSERT_TRUE(viewer.Init(&sink, given));
    VNCSessionKey key;
    ASSERT_EQ(viewer.Request(kBob, key, nullptr), 0);
    EXPECT_EQ(key.initiator, named);
    EXPECT_THAT(server_.NextStanza(), AllOf(HasSubstr("type=\"initiate\""),
                                            HasSubstr("initiator=\"" + std::string(named) + "\"")));
    viewer.UnInit();
    // The terminate has to be read here, or the next round would find it where it expects its
    // initiate.
    EXPECT_THAT(server_.NextStanza(), HasSubstr("type=\"terminate\""));
  }
}

// A name can take the system many seconds to fail, and a peer may give us many of them; the thread
// that reads the session's stanzas carries our chat as well.
TEST_F(HostTest, APeersSlowHostNamesLeaveChatAnswered) {
  GoOnline();
  struct Sink final : IVNCManagerSink {
    int OnEvent(const VNCSessionKey*, int, void*) override { return 0; }
  } sink;
  IVNCViewerMgr& viewer = *CreateVNCViewerManager();
  ASSERT_TRUE(viewer.Init(&sink, kAccount));
  VNCSessionKey key;
  ASSERT_EQ(viewer.Request(kBob, key, nullptr), 0);
  const std::string initiate = server_.NextStanza();
  // Wraps children in a session stanza from Bob. It captures key by reference and uses the id and
  // initiator that Request filled in, so it may only be called after Request.
  const auto from_bob = [&](const std::string& id, const std::string& type,
                            const std::string& children) {
    return "<iq type='set' id='" + id + "' from='" + kBob + "' to='alice@example.org/home'>" +
           "<session xmlns='" + p2p::NS_SESSION + "' type='" + type + "' id='" + key.id +
           "' initiator='" + key.initiator + "'>" + children + "</session></iq>";
  };
  // Bob accepts with the very description that we offered. The length runs to the end of the
  // closing tag: with begin at 100 and the tag found at 180, its 14 characters make it 94.
  const size_t begin = initiate.find("<description");
  const std::string_view end_tag = "</description>";
  const std::string description =
      initiate.substr(begin, initiate.find(end_tag) + end_tag.size() - begin);
  const std::string transport = "<transport xmlns='" + std::string(p2p::NS_P2P) + "'>";
  server_.Send(from_bob("a", "accept", description) +
               from_bob("t", "transport-accept", transport + "</transport>"));
  std::string candidates;
  // Each candidate has a host name of its own, peer0.slow to peer11.slow, so one answer cannot
  // serve them all.
  for (int i = 0; i < 12; ++i) {
    candidates += "<candidate name='tcp' address='peer" + std::to_string(i) +
                  ".slow' port='5000' preference='1' username='abcd' protocol='udp' "
                  "generation='0'/>";
  }

  // Must exist before the candidates are sent, or their names would go to the system's own
  // look-up.
  SlowNames names(/*answer=*/0);
  server_.Send(from_bob("c", "transport-info", transport + candidates + "</transport>"));
  // From here on a look-up is known to be hanging, and it stays so until names is destroyed at the
  // end of the test. What follows is therefore checked while it waits.
  ASSERT_TRUE(names.AwaitLookUp());
  EXPECT_THAT(Receive("<message type='chat' from='" + std::string(kBob) +
                      "'><body>still there?</body></message>"),
              Contains(testing::Property(&Report::Title, "event 0x12")));
  EXPECT_EQ(host_->ExecuteCommand(JCommand::kPing, 0, nullptr, 0), 0);
  // The stanza with the candidates is answered too, although their names have not been resolved.
  EXPECT_THAT(Sent(), Contains(AllOf(HasSubstr("id=\"c\""), HasSubstr("type=\"result\""))));
  // The session is ended with the look-up still held back, so ending it must not depend on an
  // answer either.
  viewer.UnInit();
}

}  // namespace
}  // namespace test
