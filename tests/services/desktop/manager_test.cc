// The two host-facing managers, on a real front end with the stand-in companions. The test plays
// the peer in literal stanzas, and raises "pipe ready" itself; the lab has the whole road.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "p2p/base/candidate_xml.h"
#include "services/desktop/rdc_messages.h"
#include "services/desktop/vnc_server_mgr.h"
#include "services/desktop/vnc_viewer_mgr.h"
#include "session/p2p_trans.h"
#include "session/session_message.h"
#include "session/tunnel_session.h"
#include "tests/support/captured_log.h"
#include "tests/support/companion_desk.h"

namespace services {
namespace {

using p2p::P2pTrans;
using testing::AllOf;
using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

constexpr char kAlice[] = "alice@example.org/home";
constexpr char kBob[] = "bob@example.org/work";

std::string Description(const std::string& type) {
  return std::string("<description xmlns=\"") + p2p::NS_TUNNEL + "\"><type>" + type +
         "</type></description>";
}

class Sink final : public IVNCManagerSink {
 public:
  int OnEvent(const VNCSessionKey* key, int event, void* data) override {
    std::string line = std::to_string(event);
    if (data && event == VNCHostEvent::kReady) {
      line += " #" + std::to_string(reinterpret_cast<intptr_t>(data));
    } else if (data) {
      line += ' ' + std::string(static_cast<const char*>(data));
    }
    events_.push_back(line);
    return on_event ? on_event(*key, event) : 0;
  }
  std::vector<std::string> Take() { return std::exchange(events_, {}); }

  std::function<int(const VNCSessionKey&, int)> on_event;

 private:
  std::vector<std::string> events_;
};

class ManagerTest : public testing::Test, public base::HasSlots {
 protected:
  ManagerTest() {
    thread_.Start();
    LogIn();
  }
  ~ManagerTest() override {
    server_.UnInit();
    viewer_.UnInit();
    P2pTrans::Destroy();
  }

  void LogIn() {
    P2pTrans::Create(&thread_, nullptr);
    P2pTrans::Invoke([this](P2pTrans& front_end) {
      front_end.session_manager()->OutgoingMessage.Connect(
          this, [this](const xmpp::XmlElement& stanza) { sent_.push_back(stanza.Str()); });
    });
  }
  void InitBoth() {
    ASSERT_TRUE(server_.Init(&server_sink_, kAlice, 0));
    ASSERT_TRUE(viewer_.Init(&viewer_sink_, kAlice));
    desk_.TakeCalls();
  }
  std::vector<std::string> Sent() {
    return thread_.InvokeOr({}, [this] { return std::exchange(sent_, {}); });
  }
  void Receive(const VNCSessionKey& key, const std::string& type, const std::string& children) {
    const auto stanza = xmpp::XmlElement::ForStr(
        std::string("<iq xmlns='jabber:client' type='set' id='b' from='") + kBob + "' to='" +
        kAlice + "'><session xmlns='" + p2p::NS_SESSION + "' type='" + type + "' id='" + key.id +
        "' initiator='" + key.initiator + "'>" + children + "</session></iq>");
    P2pTrans::Invoke([&](P2pTrans& p2p) { p2p.session_manager()->OnIncomingMessage(*stanza); });
  }
  VNCSessionKey Offer(const std::string& id, const std::string& type) {
    VNCSessionKey key = {kBob, id};
    Receive(key, "initiate", Description(type));
    return key;
  }
  // Whether the socket was taken.
  bool PipeReady(IVNCSessionEvent& manager, const VNCSessionKey& key) {
    PipeHandle handle{.for_viewer = &manager != &server_};
    handle.socket.Open(base::SocketType::kStream);
    socket_ = std::to_string(handle.socket.handle());
    thread_.Invoke([&] { manager.OnEvent(&key, VNCSessionEvent::kPipeReady, &handle); });
    return !handle.socket.valid();
  }
  VNCSessionKey OpenViewer() {
    VNCSessionKey key;
    EXPECT_EQ(viewer_.Request(kBob, key, nullptr), 0);
    EXPECT_TRUE(PipeReady(viewer_, key));
    desk_.TakeCalls();
    return key;
  }

  test::CapturedLog log_;
  test::CompanionDesk desk_;
  base::Thread thread_;
  std::vector<std::string> sent_;
  std::string socket_;
  Sink server_sink_;
  Sink viewer_sink_;
  CVNCServerMgr server_;
  CVNCViewerMgr viewer_;
};

TEST_F(ManagerTest, RequestsAndAnswersNameTheRole) {
  InitBoth();
  VNCSessionKey key;
  const auto described = [](const std::string& type) {
    return Contains(HasSubstr("<type>" + type + "</type>"));
  };
  EXPECT_EQ(server_.Request("", key, nullptr), -1);
  EXPECT_EQ(server_.Request(kBob, key, "x"), 0);
  EXPECT_EQ(key.initiator, kAlice);
  EXPECT_THAT(Sent(), described("sx"));
  EXPECT_EQ(server_.Request(kBob, key, std::string(1024, 'x').c_str()), 0);
  EXPECT_THAT(Sent(), described("s"));
  key = Offer("1", "v");
  EXPECT_EQ(server_.Accept(kBob, {kBob, "unknown"}, nullptr), -1);
  EXPECT_EQ(server_.Accept(kBob, key, "y"), 0);
  EXPECT_THAT(Sent(), described("sy"));
  EXPECT_EQ(server_.Accept(kBob, key, "y"), -1);

  VNCViewerParam overlong;
  std::memcpy(overlong.name, (std::string(30, 'n') + "\xC3\xA9").data(), sizeof overlong.name);
  struct {
    VNCViewerParam param;
    std::string request;
    std::string answer;
  } cases[] = {
      {{}, "v", "v"},
      {{.name = "Ann"}, "vAnn", "vAnn"},
      {{.name = "Ann", .text = "look"}, "look", "v:i|look"},
      {overlong, "v" + std::string(30, 'n'), "v" + std::string(30, 'n')},
  };
  for (auto& c : cases) {
    key = Offer(c.request, "s");
    EXPECT_EQ(viewer_.Accept(kBob, key, &c.param), 0);
    EXPECT_THAT(Sent(), described(c.answer));
    EXPECT_EQ(viewer_.Request(kBob, key, &c.param), -1) << "one session with each peer";
    viewer_.Cancel(key, 0, nullptr, nullptr, 2);
    EXPECT_THAT(Sent(), Contains(HasSubstr(R"(type="terminate")")));
    EXPECT_EQ(viewer_.Request(kBob, key, &c.param), 0);
    EXPECT_THAT(Sent(), described(c.request));
    viewer_.Cancel(key, 0, nullptr, nullptr, 0);
  }
}

TEST_F(ManagerTest, EventsReachTheHostUnderItsOwnCodes) {
  InitBoth();
  Offer("1", "s");
  const VNCSessionKey offered = Offer("2", "v");
  EXPECT_THAT(server_sink_.Take(), ElementsAre("4 " + Description("v")));
  EXPECT_THAT(viewer_sink_.Take(), ElementsAre("4 " + Description("s")));

  VNCSessionKey accepted;
  VNCSessionKey rejected;
  server_.Request(kBob, accepted, nullptr);
  server_.Request(kBob, rejected, nullptr);
  Receive(rejected, "reject", "<error reason='busy'/>");
  Receive(accepted, "accept", Description("v"));
  Receive(accepted, "transport-accept", std::string("<transport xmlns='") + p2p::NS_P2P + "'/>");
  Receive(accepted, "info", std::string("<vncmsg xmlns='") + NS_RDC + "'>hi</vncmsg>");
  Receive(offered, "terminate", "");
  EXPECT_THAT(server_sink_.Take(), ElementsAre("5 busy", "6", "8 hi", "7"));
  EXPECT_THAT(viewer_sink_.Take(), ElementsAre("5 busy", "6", "8 hi", "7"));
}

// A request that neither manager shows the host could wait for ever, and would keep the peer's
// later requests out: it is refused on sight.
TEST_F(ManagerTest, ARequestThatNoManagerShowsIsRefusedAtOnce) {
  InitBoth();
  const std::string untyped = std::string("<description xmlns='") + p2p::NS_TUNNEL + "'/>";
  for (int number = 1; number <= 10; ++number) {
    Receive({kBob, std::to_string(number)}, "initiate", untyped);
    EXPECT_THAT(Sent(), Contains(AllOf(HasSubstr(R"(type="reject")"),
                                       HasSubstr(" id=\"" + std::to_string(number) + '"'))));
  }
  Receive({kBob, "1"}, "info", std::string("<vncmsg xmlns='") + NS_RDC + "'>hi</vncmsg>");
  EXPECT_THAT(server_sink_.Take(), IsEmpty());
  EXPECT_THAT(viewer_sink_.Take(), IsEmpty());

  Offer("12", "v");
  EXPECT_THAT(server_sink_.Take(), ElementsAre("4 " + Description("v")));
}

TEST_F(ManagerTest, ServerHandsTheSocketOverOrSaysWhyNot) {
  InitBoth();
  VNCSessionKey key;
  server_.Request(kBob, key, nullptr);
  EXPECT_FALSE(PipeReady(server_, {kBob, "unknown"}));
  desk_.set_result(5);
  EXPECT_FALSE(PipeReady(server_, key));
  desk_.set_result(0);
  EXPECT_TRUE(PipeReady(server_, key));
  PipeHandle external = {.id = 42};
  thread_.Invoke([&] { server_.OnEvent(&key, VNCSessionEvent::kPipeReady, &external); });
  EXPECT_THAT(server_sink_.Take(), ElementsAre("3", "1", "1 #42"));

  desk_.set_result(8);
  EXPECT_EQ(server_.ServerOperation4(key, 1), 8);
  EXPECT_EQ(server_.ServerOperation4({}, 1), -1);
  EXPECT_EQ(server_.ServerOperation5(2), 8);
  EXPECT_EQ(server_.ServerOperation6(3, 4), 8);
  server_.ServerOperation7(5);
  server_.ServerOperation8(6);
  server_.ServerOperation9(7);
  server_.ServerOperation12(8, 9);
  EXPECT_EQ(server_.ServerOperation14(10), 0);
  EXPECT_EQ(server_.Unsupported(0), -1);
  EXPECT_THAT(desk_.TakeCalls(),
              ElementsAre("AddClient", "AddClient", "Operation4 " + socket_ + " 1", "Operation5 2",
                          "Operation6 3 4", "Operation7 5", "Operation8 6", "Operation9 7",
                          "Operation12 8 9", "Operation14 10"));
}

TEST_F(ManagerTest, KeyThatIsUsedAgainForViewingDoesNotShareOurScreen) {
  InitBoth();
  const VNCSessionKey key = Offer("1", "v");
  ASSERT_EQ(server_.Accept(kBob, key, nullptr), 0);
  Receive(key, "terminate", "");
  for (bool alive = true; alive;) {
    P2pTrans::Invoke(
        [&](P2pTrans& p2p) { alive = p2p.session_manager()->GetSession(ToSessionID(key)); });
  }
  ASSERT_EQ(viewer_.Accept(kBob, Offer("1", "s"), nullptr), 0);

  PipeHandle handle{.for_viewer = true};
  handle.socket.Open(base::SocketType::kStream);
  thread_.Invoke([&] { server_.OnEvent(&key, VNCSessionEvent::kPipeReady, &handle); });
  EXPECT_TRUE(handle.socket.valid());
  EXPECT_THAT(desk_.TakeCalls(), IsEmpty());
  EXPECT_TRUE(PipeReady(viewer_, key));
}

TEST_F(ManagerTest, ViewerLivesFromThePipeUntilCancel) {
  InitBoth();
  for (const int window : {77, -1}) {
    viewer_sink_.on_event = [&](auto&, int) { return window; };
    VNCSessionKey key;
    VNCViewerParam param = {3, "Ann", "vlook"};
    viewer_.Request(kBob, key, &param);
    EXPECT_EQ(viewer_.SendInfo(key, "early", 0), -1);
    EXPECT_EQ(viewer_.ViewerOperation4(key), 999);
    EXPECT_EQ(viewer_.ViewerOperation25(key), -1);
    EXPECT_TRUE(PipeReady(viewer_, key));
    EXPECT_EQ(viewer_.SendInfo(key, "now", 0), 0);
    viewer_.Cancel(key, 0, nullptr, nullptr, 1);

    std::vector<std::string> calls = {"Create", "SetWindow 77", "Start Ann|vlook 3", "Destroy"};
    if (window < 0) calls.erase(calls.begin() + 1);
    EXPECT_EQ(desk_.TakeCalls(), calls);
    EXPECT_THAT(viewer_sink_.Take(), ElementsAre("9", "1"));
  }
}

TEST_F(ManagerTest, ViewerOperationsReachTheirSlots) {
  InitBoth();
  const VNCSessionKey key = OpenViewer();
  desk_.set_result(8);
  bool first = false;
  bool second = false;
  viewer_.SetWindow(key, 1);
  viewer_.ViewerOperation7(key, 2);
  viewer_.ViewerOperation8(key, 3);
  viewer_.ViewerOperation9(key, 4, 5);
  viewer_.ViewerOperation10(key);
  viewer_.ViewerOperation11(key, 6);
  viewer_.ViewerOperation12(key);
  viewer_.ViewerOperation14(key);
  viewer_.ViewerOperation15(key, &first);
  viewer_.ViewerOperation17(key, 7);
  viewer_.ViewerOperation18(key, &second);
  EXPECT_TRUE(first && second);
  const std::vector results = {
      viewer_.ViewerOperation4(key),        viewer_.ViewerOperation5(key, 1),
      viewer_.ViewerOperation6(key, 2),     viewer_.ViewerOperation20(key, 3),
      viewer_.ViewerOperation21(key, 4, 5), viewer_.ViewerOperation22(key, 6, 7),
      viewer_.ViewerOperation23(key, 8),    viewer_.ViewerOperation24(key, 9),
      viewer_.ViewerOperation25(key)};
  EXPECT_THAT(results, testing::Each(8));
  EXPECT_THAT(desk_.TakeCalls(),
              ElementsAre("SetWindow 1", "Operation7 2", "Operation8 3", "Operation9 4 5",
                          "Operation10", "Operation11 6", "Operation12", "Operation14",
                          "Operation15", "Operation17 7", "Operation18", "Operation4",
                          "Operation5 1", "Operation6 2", "Operation20 3", "Operation21 4 5",
                          "Operation22 6 7", "Operation23 8", "Operation24 9", "Operation25"));
}

TEST_F(ManagerTest, MissingOrFailingCompanionsAreReported) {
  CVNCServerMgr lone_server("NoSuchLibrary");
  EXPECT_FALSE(lone_server.Init(&server_sink_, kAlice, 0));
  desk_.set_result(1);
  EXPECT_FALSE(server_.Init(&server_sink_, kAlice, 4));
  EXPECT_TRUE(server_.IsUninitialized());
  EXPECT_THAT(desk_.TakeCalls(), ElementsAre("Init 4"));

  CVNCViewerMgr lone_viewer("NoSuchLibrary");
  for (CVNCViewerMgr* viewer : {&lone_viewer, &viewer_}) {
    VNCSessionKey key;
    ASSERT_TRUE(viewer->Init(&viewer_sink_, kAlice));
    viewer->Request(kBob, key, nullptr);
    EXPECT_FALSE(PipeReady(*viewer, key));
    EXPECT_THAT(viewer_sink_.Take(), ElementsAre("3"));
  }
}

TEST_F(ManagerTest, UnInitOfOneEndsTheSessionsOfBoth) {
  InitBoth();
  EXPECT_TRUE(server_.Init(&server_sink_, kAlice, 1));
  VNCSessionKey key;
  server_.Request(kBob, key, nullptr);
  const VNCSessionKey viewed = OpenViewer();
  Sent();

  server_.UnInit();
  EXPECT_THAT(Sent(), ElementsAre(HasSubstr(R"(extend="s" errorcode="0" reason=""/>)"),
                                  HasSubstr(R"(type="terminate")")));
  EXPECT_TRUE(server_.IsUninitialized());
  EXPECT_EQ(viewer_.SendInfo(viewed, "x", 0), -1);
  viewer_.UnInit();
  EXPECT_THAT(desk_.TakeCalls(), ElementsAre("UnInit", "Destroy"));
  EXPECT_THAT(server_sink_.Take(), IsEmpty());
}

TEST_F(ManagerTest, LogOutRefusesEverythingUntilTheNextInit) {
  for (const bool uninit : {true, false}) {
    InitBoth();
    VNCSessionKey key = OpenViewer();
    P2pTrans::Destroy();
    EXPECT_EQ(viewer_.ViewerOperation5(key, 0), -1);
    EXPECT_EQ(viewer_.SendInfo(key, "x", 0), -1);
    EXPECT_EQ(server_.ServerOperation5(0), -1);
    EXPECT_EQ(server_.Request(kBob, key, nullptr), -1);
    if (uninit) {
      server_.UnInit();
      viewer_.UnInit();
      EXPECT_THAT(desk_.TakeCalls(), ElementsAre("UnInit", "Destroy"));
      EXPECT_FALSE(viewer_.Init(&viewer_sink_, kAlice));
    }

    LogIn();
    InitBoth();
    EXPECT_EQ(server_.Request(kBob, key, nullptr), 0);
    viewer_.Cancel(OpenViewer(), 0, nullptr, nullptr, 1);
  }
}

TEST_F(ManagerTest, SinkMayLeaveFromInsideAnEvent) {
  InitBoth();
  viewer_sink_.on_event = [&](const VNCSessionKey& key, int) {
    viewer_.Cancel(key, 0, nullptr, nullptr, 1);
    return 0;
  };
  VNCSessionKey key;
  viewer_.Request(kBob, key, nullptr);
  EXPECT_FALSE(PipeReady(viewer_, key));
  EXPECT_THAT(desk_.TakeCalls(), ElementsAre("Create", "Destroy"));
  EXPECT_THAT(viewer_sink_.Take(), ElementsAre("9"));

  server_sink_.on_event = [&](auto&, int) { return server_.UnInit(), 0; };
  Offer("1", "for both");
  EXPECT_THAT(viewer_sink_.Take(), IsEmpty());
  EXPECT_THAT(Sent(), Contains(HasSubstr(R"(type="terminate")")));
}

TEST_F(ManagerTest, SessionManagerKeepsItsSinksInOrderOnceInitialised) {
  struct Taker final : IVNCSessionEvent {
    int OnEvent(const VNCSessionKey*, int, void*) override { return ++calls, 0; }
    int calls = 0;
  } taker;
  IVNCSessionMgr& sessions = VNCSessionMgr::Instance();
  sessions.AddSink(&taker);
  ASSERT_EQ(sessions.Init(kAlice), 0);
  const VNCSessionKey key = Offer("1", "v");
  EXPECT_EQ(taker.calls, 0);

  sessions.AddSink(&taker);
  InitBoth();
  Offer("2", "v");
  EXPECT_EQ(taker.calls, 1);
  EXPECT_THAT(server_sink_.Take(), IsEmpty());

  sessions.DemandTransfer(key, 0);
  sessions.Cancel(key, 0, nullptr, nullptr, 2);
  EXPECT_THAT(Sent(), Contains(HasSubstr(R"(type="reject")")));
  EXPECT_EQ(sessions.Unsupported5(0, 0, 0, 0) + sessions.Unsupported6(0, 0, 0, 0, 0), -2);
  sessions.UnInit();
}

TEST_F(ManagerTest, EightThreadsCallWhileTheFrontEndComesAndGoes) {
  std::atomic<bool> done = false;
  std::atomic<int> requests = 0;
  std::vector<std::thread> hosts;
  for (int i = 0; i < 8; ++i) {
    hosts.emplace_back([&, i] {
      const std::string peer = kBob + std::to_string(i);
      while (!done) {
        VNCSessionKey key;
        server_.Init(nullptr, kAlice, 0);
        viewer_.Init(nullptr, kAlice);
        if (server_.Request(peer, key, nullptr) == 0) ++requests;
        server_.ServerOperation4(key, 0);
        server_.Cancel(key, 0, nullptr, nullptr, 1);
        viewer_.Request(peer, key, nullptr);
        viewer_.ViewerOperation4(key);
        viewer_.Cancel(key, 0, nullptr, nullptr, 1);
        if (i == 0) server_.UnInit();
        if (i == 1) viewer_.UnInit();
      }
    });
  }
  for (int round = 1; round <= 20; ++round) {
    while (requests < 5 * round) std::this_thread::yield();
    P2pTrans::Destroy();
    LogIn();
  }
  done = true;
  for (std::thread& host : hosts) host.join();
  server_.UnInit();

  bool running = false;
  for (const std::string& call : desk_.TakeCalls()) {
    ASSERT_EQ(running, call != "Init 0") << call;
    running = call != "UnInit";
  }
  EXPECT_FALSE(running);
}

}  // namespace
}  // namespace services
