// Two pipe clients in a simulation. Both use an external server, which the test plays, because that
// is the mode in which every socket is the simulation's.

#include "services/desktop/pipe_client.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "p2p/base/statistics.h"
#include "tests/support/byte_pattern.h"
#include "tests/support/captured_log.h"
#include "tests/support/session_peer.h"
#include "tests/support/stream_splitter.h"

namespace services {
namespace {

using testing::AllOf;
using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

constexpr uint16_t kPort = 5900;
const std::string kNamespace = std::string("xmlns=\"") + NS_RDC + '"';

struct Side : base::HasSlots {
  Side(test::Simulation* simulation, const char* jid, const char* address)
      : peer(simulation, jid, address) {
    Start();
  }

  void Start() {
    client = std::make_unique<PipeClient>(peer.jid(), peer.manager());
    client->SignalEvent.Connect(this, &Side::OnEvent);
  }
  void OnEvent(const VNCSessionKey& key, int code, void* data) {
    std::string event = std::to_string(code);
    if (code == VNCSessionEvent::kPipeReady) {
      EXPECT_LT(static_cast<PipeHandle*>(data)->id.value(), 10'000);
    } else if (data && code != VNCSessionEvent::kRequest) {
      const auto* details = static_cast<VNCEventData*>(data);
      event += ' ' + std::to_string(details->code) + ' ' + details->text;
    }
    events.push_back(event);
    if (on_event) on_event(ToSessionID(key), code);
  }
  std::vector<std::string> TakeEvents() { return std::exchange(events, {}); }

  test::SessionPeer peer;
  std::unique_ptr<PipeClient> client;
  std::vector<std::string> events;
  std::function<void(const p2p::SessionID&, int)> on_event;
};

class PipeClientTest : public testing::Test, public p2p::IStatisticsSink {
 protected:
  PipeClientTest() {
    alice_.peer.LinkWith(&bob_.peer);
    statistics()->SetExternalServer(true, kPort);
    statistics()->SetReceiver(this);
    listener_->Bind({base::kLoopbackIP, kPort});
    listener_->Listen(5);
  }
  ~PipeClientTest() override {
    statistics()->SetExternalServer(false, 0);
    statistics()->SetReceiver(nullptr);
  }

  static p2p::p2pStatistics* statistics() { return p2p::p2pStatistics::Instance(); }
  void OnStatistics(const std::string& record) override { records_.push_back(record); }

  void Request() {
    key_ = alice_.client->Request(bob_.peer.jid().Str(), "s").value();
    simulation_.RunFor(100);
  }
  void Open() {
    Request();
    ASSERT_TRUE(bob_.client->Accept(key_, "v"));
    simulation_.RunFor(5'000);
    ASSERT_THAT(alice_.TakeEvents(), ElementsAre("5", "1"));
    ASSERT_THAT(bob_.TakeEvents(), ElementsAre("4", "1"));
    first_ = listener_->Accept(nullptr);
    second_ = listener_->Accept(nullptr);
    first_->Send("?", 1);
    char byte = 0;
    ASSERT_TRUE(simulation_.RunUntil([&] { return second_->Recv(&byte, 1) == 1; }));
  }
  // Until nothing more is taken. Gives how much that was.
  uint64_t Fill(base::AsyncSocket& socket) {
    uint64_t sent = 0;
    for (int idle = 0; idle < 20; ++idle) {
      const std::string_view bytes = test::BytePattern(sent, UINT64_MAX);
      const int count = socket.Send(bytes.data(), bytes.size());
      if (count > 0) sent += count, idle = 0;
      simulation_.RunFor(50);
    }
    return sent;
  }
  // Slowly, until the connection ends. Gives how much was intact.
  uint64_t ReadToEnd(base::AsyncSocket& socket) {
    uint64_t received = 0;
    for (int round = 0; round < 1'000; ++round) {
      char buffer[8'192];
      const int count = socket.Recv(buffer, sizeof buffer);
      if (count < 0 && !socket.IsBlocking()) return received;
      if (count > 0 && test::BytePattern(received, count) != std::string_view(buffer, count)) break;
      received += std::max(count, 0);
      simulation_.RunFor(200);
    }
    return 0;
  }
  bool SessionsAreGone() {
    return !alice_.peer.manager()->GetSession(key_) && !bob_.peer.manager()->GetSession(key_);
  }

  test::CapturedLog log_;
  std::vector<std::string> records_;
  test::Simulation simulation_;
  std::unique_ptr<base::AsyncSocket> listener_ =
      simulation_.network().CreateAsyncSocket(base::SocketType::kStream);
  Side alice_{&simulation_, "alice@example.org/home", "10.0.0.1"};
  Side bob_{&simulation_, "bob@example.org/work", "10.0.0.2"};
  p2p::SessionID key_;
  std::unique_ptr<base::AsyncSocket> first_;
  std::unique_ptr<base::AsyncSocket> second_;
};

TEST_F(PipeClientTest, CancelRejectsOnlyWhatThePeerAskedFor) {
  const struct {
    Side* canceller;
    Side* other;
    bool terminate;
    const char* type;
    const char* event;
  } cases[] = {
      {&bob_, &alice_, false, "reject", "6 -7 busy"},
      {&bob_, &alice_, true, "terminate", "7 -7 busy"},
      {&alice_, &bob_, false, "terminate", "7 -7 busy"},
  };
  for (const auto& c : cases) {
    Request();
    EXPECT_THAT(bob_.TakeEvents(), ElementsAre("4"));
    EXPECT_TRUE(c.canceller->client->Cancel(key_, c.terminate, {-7, "busy", ""}));
    EXPECT_FALSE(c.canceller->client->Cancel(key_, c.terminate, {}));
    EXPECT_THAT(c.canceller->peer.account().TakeSent(),
                Contains(AllOf(HasSubstr(std::string("type=\"") + c.type + '"'),
                               HasSubstr("<error " + kNamespace +
                                         R"( extend="" errorcode="-7" reason="busy"/>)"))));
    simulation_.RunFor(100);
    EXPECT_THAT(c.other->TakeEvents(), ElementsAre(c.event));
    EXPECT_THAT(c.canceller->TakeEvents(), IsEmpty());
    EXPECT_FALSE(bob_.client->Accept(key_, "v"));
    EXPECT_TRUE(SessionsAreGone());
  }
}

TEST_F(PipeClientTest, RejectingAnAcceptedSessionClosesThePipeAndSendsNothing) {
  Open();
  bob_.peer.account().TakeSent();
  EXPECT_TRUE(bob_.client->Cancel(key_, /*terminate=*/false, {}));
  EXPECT_THAT(bob_.peer.account().TakeSent(), IsEmpty());
  EXPECT_TRUE(
      simulation_.RunUntil([&] { return SessionsAreGone() && !alice_.events.empty(); }, 400'000));
  EXPECT_THAT(alice_.events, ElementsAre(testing::StartsWith("3")));
}

TEST_F(PipeClientTest, InfoTextReachesThePeer) {
  Request();
  EXPECT_FALSE(alice_.client->SendInfo({"other", key_.initiator}, "x"));
  EXPECT_TRUE(alice_.client->SendInfo(key_, "a<b"));
  EXPECT_THAT(alice_.peer.account().TakeSent(),
              Contains(HasSubstr("<vncmsg " + kNamespace + ">a&lt;b</vncmsg>")));
  simulation_.RunFor(100);
  EXPECT_THAT(bob_.events, ElementsAre("4", "9 0 a<b"));
}

TEST_F(PipeClientTest, NoByteIsLostWhenAWriterClosesAheadOfASlowReader) {
  simulation_.network().path(test::IP("10.0.0.1"), test::IP("10.0.0.2")) = {.delay_ms = 20};
  Open();
  const uint64_t sent = Fill(*second_);
  second_.reset();
  EXPECT_GT(sent, 500'000u);
  EXPECT_EQ(ReadToEnd(*first_), sent);

  EXPECT_THAT((std::vector{alice_.events.at(0), bob_.events.at(0)}),
              testing::UnorderedElementsAre("3", "7 0 "));
  EXPECT_EQ(alice_.events.size() + bob_.events.size(), 2u);
  EXPECT_TRUE(SessionsAreGone());
  EXPECT_THAT(
      records_,
      Contains(
          AllOf(HasSubstr("sendSize=\"" + std::to_string(sent) + '"'), HasSubstr("recvSize=\"1\""),
                // Seconds, to the millisecond.
                testing::ResultOf(
                    [](const std::string& record) { return test::AttributeOf(record, "timeCost"); },
                    HasSubstr(".")))));
}

TEST_F(PipeClientTest, ReaderThatTakesNothingDoesNotHoldAnEndedPipeForEver) {
  const size_t sockets_before = simulation_.network().open_sockets();
  Open();
  Fill(*second_);
  alice_.client->Cancel(key_, /*terminate=*/true, {});
  Fill(*first_);
  simulation_.RunFor(200'000);
  EXPECT_EQ(simulation_.network().open_sockets(), sockets_before + 2);
}

TEST_F(PipeClientTest, TwoWritersThatCloseBehindFullBuffersEndTheSession) {
  Open();
  Fill(*first_);
  Fill(*second_);
  first_.reset();
  second_.reset();
  EXPECT_TRUE(simulation_.RunUntil([&] { return SessionsAreGone(); }, 30'000));
}

TEST_F(PipeClientTest, TunnelThatDoesNotOpenEndsTwentySecondsAfterItsOwnAccept) {
  simulation_.network().Cut(test::IP("10.0.0.1"), test::IP("10.0.0.2"));
  // The check of an earlier session must not fall on this one, wherever its pipe lies.
  Request();
  bob_.client->Accept(key_, "v");
  simulation_.RunFor(10'000);
  alice_.client->Cancel(key_, /*terminate=*/true, {});
  simulation_.RunFor(100);
  Request();
  bob_.client->Accept(key_, "v");
  bob_.events.clear();

  simulation_.RunFor(19'900);
  EXPECT_THAT(bob_.events, IsEmpty());
  simulation_.RunFor(200);
  EXPECT_THAT(bob_.events, ElementsAre("3"));
  EXPECT_TRUE(SessionsAreGone());
}

TEST_F(PipeClientTest, PathThatIsLostForGoodEndsTheSession) {
  Open();
  simulation_.network().Cut(test::IP("10.0.0.1"), test::IP("10.0.0.2"));
  ASSERT_TRUE(simulation_.RunUntil([&] { return SessionsAreGone(); }, 400'000));
  EXPECT_THAT((std::vector{alice_.events.at(0), bob_.events.at(0)}), Contains("3 0 "));
}

TEST_F(PipeClientTest, RequestThatNobodyAnswersIsReportedAsEnded) {
  key_ = alice_.client->Request("nobody@example.org/x", "s").value();
  ASSERT_TRUE(simulation_.RunUntil([&] { return SessionsAreGone(); }, 400'000));
  EXPECT_THAT(alice_.events, ElementsAre("3 0 "));
  EXPECT_EQ(alice_.client->Request("@", "s"), std::nullopt);
}

TEST_F(PipeClientTest, RequestHoldsNoSocketUntilItIsAccepted) {
  const size_t sockets = simulation_.network().open_sockets();
  bob_.on_event = [](auto&, int) { statistics()->SetExternalServer(false, 0); };
  Request();
  EXPECT_EQ(simulation_.network().open_sockets(), sockets);
  EXPECT_THAT(bob_.TakeEvents(), ElementsAre("4"));

  bob_.on_event = nullptr;
  statistics()->SetExternalServer(true, kPort);
  EXPECT_TRUE(bob_.client->Accept(key_, "v"));
  simulation_.RunFor(5'000);
  EXPECT_THAT(bob_.events, ElementsAre("1"));
}

TEST_F(PipeClientTest, ExternalServerThatRefusesEndsThePipe) {
  listener_.reset();
  Request();
  bob_.client->Accept(key_, "v");
  ASSERT_TRUE(simulation_.RunUntil([&] { return SessionsAreGone(); }, 10'000));
  EXPECT_THAT(bob_.events, ElementsAre("4", "1", "3"));
}

TEST_F(PipeClientTest, SlotMayCancelOrDestroyTheClientInAnyEvent) {
  for (const bool destroy : {false, true}) {
    for (const int fatal : {4, 5, 1, 9, 3, 7}) {
      SCOPED_TRACE(fatal);
      bool met = false;
      for (Side* side : {&alice_, &bob_}) {
        side->client.reset();
        side->Start();
        side->on_event = [&, side](const p2p::SessionID& key, int code) {
          if (code != fatal) {
            if (code == VNCSessionEvent::kRequest) side->client->Accept(key, "v");
            if (code == VNCSessionEvent::kPipeReady) side->client->SendInfo(key, "hello");
            return;
          }
          met = true;
          if (destroy) return side->client.reset();
          side->client->Cancel(key, /*terminate=*/true, {});
        };
      }
      Request();
      simulation_.RunFor(5'000);
      while (listener_->Accept(nullptr)) simulation_.RunFor(1'000);
      EXPECT_TRUE(met);
      EXPECT_TRUE(SessionsAreGone());
    }
  }
}

TEST(RdcMessages, ReadWhateverThePeerSends) {
  const auto one = [](const char* xml) {
    p2p::XmlElements elements;
    elements.push_back(xmpp::XmlElement::ForStr(xml));
    return elements;
  };
  EXPECT_EQ(ReadPeerCancel(one("<x errorcode='12abc' reason='r'/>")).code, 12);
  EXPECT_EQ(ReadPeerCancel(one("<x errorcode='' reason='r'/>")).text, "r");
  EXPECT_EQ(ReadInfo(one("<vncmsg xmlns='urn:other'>text</vncmsg>")), "");
  EXPECT_EQ(ReadInfo({}), "");
}

TEST(RdcMessages, RoleIsTheFirstLetterOfTheTypeOrOfPlainText) {
  const auto typed = [](const std::string& type) {
    return std::string("<d xmlns='") + p2p::NS_TUNNEL + "'><type>" + type + "</type></d>";
  };
  EXPECT_TRUE(DescribesViewer("vBob"));
  EXPECT_TRUE(DescribesViewer(typed("vBob")));
  for (const std::string& other : {std::string("s"), std::string(), typed("s"), typed("")}) {
    EXPECT_FALSE(DescribesViewer(other)) << other;
  }

  const std::pair<std::string, std::optional<std::string>> requests[] = {
      {typed("v"), typed("v")},
      {typed("sx"), typed("sx")},
      {typed("s"), {}},
      {"<d/>", {}},
      {"vBob", "Bob"},
      {"v", ""},
      {"", ""},
      {"sx", {}},
  };
  for (const auto& [text, shown] : requests) EXPECT_EQ(ReadRequest(text, kServerRole), shown);
}

}  // namespace
}  // namespace services
