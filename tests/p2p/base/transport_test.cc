// The transport, its candidate checks and the channel proxy, over channels that only take notes.

#include <gmock/gmock.h>

#include "p2p/base/p2p_transport.h"
#include "p2p/base/transport_channel_proxy.h"
#include "tests/support/simulation.h"
#include "xmpp/constants.h"

namespace p2p {
namespace {

using base::SocketOption;
using testing::ElementsAre;
using testing::IsEmpty;
using xmpp::XmlElement;
using Notes = std::vector<std::string>;

class NotingChannel : public TransportChannelImpl {
 public:
  NotingChannel(const std::string& name, Transport* transport, Notes* notes)
      : TransportChannelImpl(name, "type", {}), transport_(transport), notes_(notes) {}
  ~NotingChannel() override { Note("destroyed"); }

  using TransportChannel::SetReadable;
  using TransportChannel::SetWritable;

  int SendPacket(std::string_view packet) override { return static_cast<int>(packet.size()); }
  int GetError() override { return 42; }
  int SetOption(SocketOption, int value) override {
    Note("option " + std::to_string(value));
    return 7;
  }
  void RestartAllocation() override { Note("restart"); }
  Transport* GetTransport() override { return transport_; }
  void Connect() override { Note("connect"); }
  void Reset() override { Note("reset"); }
  void OnSignalingReady() override { Note("signaling"); }
  void OnCandidate(const Candidate& candidate) override { candidates.push_back(candidate); }

  void Offer(int port) { CandidateReady(this, {.name = name(), .address = {0x01020304, port}}); }

  std::vector<Candidate> candidates;

 private:
  void Note(const std::string& text) { notes_->push_back(name() + " " + text); }

  Transport* const transport_;
  Notes* const notes_;
};

class NotingTransport : public P2PTransport {
 public:
  NotingTransport(base::Thread* thread, Notes* notes)
      : P2PTransport(thread, thread, nullptr), notes_(notes) {}

  void SendSeparately(XmlElements candidates) { Transport::SendCandidates(std::move(candidates)); }

 private:
  std::unique_ptr<TransportChannelImpl> CreateTransportChannel(const std::string& name,
                                                               const std::string&,
                                                               const SessionID&) override {
    return std::make_unique<NotingChannel>(name, this, notes_);
  }

  Notes* const notes_;
};

class TransportTest : public testing::Test, public base::HasSlots {
 protected:
  TransportTest() {
    Note(transport_.ReadableChanged, "readable");
    Note(transport_.WritableChanged, "writable");
    Note(transport_.Connecting, "connecting");
    Note(transport_.SignalingRequested, "signaling requested");
    transport_.ChannelGone.Connect(this, [this](auto*, auto& name) { notes_.push_back(name); });
    transport_.TransportMessage.Connect(this, [this](auto*, XmlElements& elements) {
      for (const auto& element : elements) {
        EXPECT_EQ(element->Name(), QN_P2P_TRANSPORT);
        notes_.emplace_back("send");
        for (auto& child : element->Elements()) notes_.back() += " " + child.Attr({"", "port"});
      }
    });
    transport_.TransportError.Connect(
        this, [this](auto*, auto& stanza, auto& condition, auto& type, auto& text, auto* extra) {
          EXPECT_EQ(&stanza, &stanza_);
          EXPECT_EQ(condition, xmpp::QN_STANZA_BAD_REQUEST);
          EXPECT_EQ(type, "modify");
          notes_.push_back(text);
          if (extra) transport_.CreateChannel(extra->Attr(xmpp::QN_NAME), "", {});
          if (extra) transport_.OnTransportError(stanza_, *extra);
        });
  }

  template <typename Signal>
  void Note(Signal& signal, const char* text) {
    signal.Connect(this, [this, text](auto*) { notes_.emplace_back(text); });
  }
  Notes Settle() {
    simulation_.RunFor(0);
    return std::exchange(notes_, {});
  }
  NotingChannel* Create(const std::string& name) {
    return static_cast<NotingChannel*>(transport_.CreateChannel(name, "type", {}));
  }

  static XmlElement GoodCandidate() {
    return *XmlElement::ForStr("<candidate xmlns='" + std::string(NS_P2P) +
                               "' name='tcp' address='192.168.1.5' port='1024' preference='0.9' "
                               "username='abcdefgh0123+/XY' protocol='udp' generation='2'/>");
  }
  bool Receive(std::initializer_list<XmlElement> children) {
    XmlElement element(QN_P2P_TRANSPORT);
    for (const XmlElement& child : children) element.AddElement(child);
    return transport_.OnTransportMessage(element, stanza_);
  }

  test::Simulation simulation_;
  Notes notes_;
  const XmlElement stanza_{xmpp::QN_IQ};
  NotingTransport transport_{simulation_.thread(), &notes_};
};

TEST_F(TransportTest, HoldsCandidatesUntilConnectingAndDropsThemOnReset) {
  NotingChannel* channel = Create("a");
  channel->Offer(1);
  channel->Offer(2);
  EXPECT_THAT(Settle(), IsEmpty());
  transport_.ConnectChannels();
  transport_.ConnectChannels();
  EXPECT_THAT(Settle(), ElementsAre("a connect", "send 1 2", "connecting"));
  channel->Offer(3);
  channel->SignalingRequested();
  transport_.OnSignalingReady();
  EXPECT_THAT(Settle(), ElementsAre("send 3", "signaling requested", "a signaling"));

  transport_.ResetChannels();
  channel->Offer(4);
  transport_.ConnectChannels();
  EXPECT_THAT(Settle(), ElementsAre("a reset", "a connect", "connecting"));
}

TEST_F(TransportTest, SumsUpItsChannelsAsTheyComeAndGo) {
  transport_.ConnectChannels();
  EXPECT_THAT(Settle(), IsEmpty());
  NotingChannel* a = Create("a");
  NotingChannel* b = Create("b");
  EXPECT_THAT(Settle(), ElementsAre("a connect", "b connect", "connecting"));
  a->SetWritable(true);
  b->SetWritable(true);
  b->SetReadable(true);
  EXPECT_THAT(Settle(), ElementsAre("writable", "readable"));
  transport_.DestroyChannel("b");
  transport_.DestroyChannel("none");
  EXPECT_THAT(Settle(), ElementsAre("b destroyed", "readable"));
  transport_.DestroyChannel("a");
  EXPECT_THAT(Settle(), ElementsAre("a destroyed", "writable", "connecting"));
  EXPECT_FALSE(transport_.writable() || transport_.HasChannels());
}

TEST_F(TransportTest, TheBaseSendsEachCandidateByItself) {
  XmlElements candidates;
  for (const int port : {1, 2}) candidates.push_back(WriteCandidate({.address = {1, port}}));
  transport_.SendSeparately(std::move(candidates));
  EXPECT_THAT(Settle(), ElementsAre("send 1", "send 2"));
}

TEST_F(TransportTest, OffersAndAnswersAreEmptyElements) {
  const auto offer = transport_.CreateTransportOffer();
  EXPECT_EQ(offer->Str(), "<transport xmlns=\"" + std::string(NS_P2P) + "\"/>");
  EXPECT_TRUE(transport_.OnTransportAnswer(*transport_.CreateTransportAnswer()));
  offer->AddText(" ");
  EXPECT_TRUE(transport_.OnTransportOffer(*offer));
  EXPECT_FALSE(transport_.OnTransportAnswer(*offer));
}

TEST_F(TransportTest, WritesCandidates) {
  const auto attributes = [](const Candidate& candidate) {
    const auto element = WriteCandidate(candidate);
    std::string text;
    for (const auto& attr : element->Attrs())
      text += attr.Name().Merged() + "=" + attr.Value() + " ";
    return text;
  };
  EXPECT_EQ(attributes({"n", "udp", {0x01020304, 5}, 1.0F / 3, "u", "p", "stun", "eth", 6}),
            "name=n address=1.2.3.4 port=5 preference=0.333333 username=u protocol=udp "
            "generation=6 password=p type=stun network=eth ");
  EXPECT_EQ(attributes({"n", "tcp", {"relay.example", 443}, 1, "u"}),
            "name=n address=relay.example port=443 preference=1 username=u protocol=tcp "
            "generation=0 ");
}

TEST_F(TransportTest, PassesOnCandidatesUpToTheFirstBadOne) {
  NotingChannel* channel = Create("tcp");
  XmlElement full = GoodCandidate();
  full.SetAttr({"", "address"}, "8.8.4.4").SetAttr({"", "port"}, "80");
  full.SetAttr({"", "password"}, "p").SetAttr({"", "type"}, "stun").SetAttr({"", "network"}, "eth");
  EXPECT_TRUE(Receive({stanza_, full}));
  EXPECT_FALSE(Receive({GoodCandidate(), XmlElement(QN_P2P_CANDIDATE), GoodCandidate()}));
  Settle();
  ASSERT_EQ(channel->candidates.size(), 2U);
  const Candidate& read = channel->candidates[0];
  EXPECT_TRUE(read.IsEquivalent(
      {"tcp", "udp", {0x08080404, 80}, 0, "abcdefgh0123+/XY", "p", "stun", "", 2}));
  EXPECT_FALSE(read.IsEquivalent(channel->candidates[1]));
  EXPECT_EQ(read.preference, 0.9F);
  EXPECT_EQ(read.network_name, "eth");

  EXPECT_TRUE(Receive({full}));
  transport_.DestroyChannel("tcp");
  EXPECT_THAT(Settle(), ElementsAre("tcp destroyed"));
}

TEST_F(TransportTest, RefusesBadCandidates) {
  NotingChannel* channel = Create("tcp");
  const struct {
    const char* attribute;
    const char* value;
    std::string text;
  } cases[] = {
      {"address", "0.0.0.0", "has address of zero"},
      {"address", "127.1.2.3", "has local IP address"},
      {"port", "1023", "has port below 1024, but not 80 or 443"},
      {"port", "443", "has port of 80 or 443 with private IP address"},
      {"port", "0", "has invalid port"},
      {"port", "70000", "has invalid port"},
      {"port", "2000x", "has invalid port"},
      {"preference", "nan", "has invalid preference"},
      {"preference", "-inf", "has invalid preference"},
      {"preference", "1e99", "has invalid preference"},
      {"preference", "", "has invalid preference"},
      {"username", "abcdefgh012345678", "username is too long"},
      {"username", "abc=", "username has non-base64 encoded characters"},
  };
  for (const auto& [attribute, value, text] : cases) {
    EXPECT_FALSE(Receive({GoodCandidate().SetAttr({"", attribute}, value)})) << value;
    EXPECT_THAT(Settle(), ElementsAre("candidate " + text)) << value;
  }
  for (const char* attribute :
       {"name", "address", "port", "preference", "username", "protocol", "generation"}) {
    EXPECT_FALSE(Receive({GoodCandidate().ClearAttr({"", attribute})}));
    EXPECT_THAT(Settle(), ElementsAre("candidate missing required attribute")) << attribute;
  }
  EXPECT_THAT(channel->candidates, IsEmpty());
}

TEST_F(TransportTest, NamesAnUnknownChannelInAWayThatThePeerUnderstands) {
  EXPECT_FALSE(Receive({GoodCandidate().SetAttr(xmpp::QN_NAME, "x")}));
  EXPECT_THAT(Settle(), ElementsAre("channel named in candidate does not exist", "x"));
  XmlElement unknown(QN_P2P_UNKNOWN_CHANNEL_NAME);
  EXPECT_TRUE(transport_.OnTransportError(stanza_, unknown.SetAttr(xmpp::QN_NAME, "y")));
  EXPECT_THAT(Settle(), IsEmpty());
}

TEST_F(TransportTest, AProxyWaitsToBeBoundAndThenForwards) {
  auto proxy = std::make_unique<TransportChannelProxy>("a", "type", SessionID());
  EXPECT_EQ(proxy->SendPacket("abc"), -1);
  EXPECT_EQ(proxy->GetError(), 10035);
  proxy->SetAllocationOrder({1});
  proxy->RestartAllocation();
  EXPECT_EQ(proxy->SetOption(SocketOption::kReceiveBufferSize, 2), 0);
  EXPECT_EQ(proxy->SetOption(SocketOption::kDontFragment, 1), 0);
  Note(proxy->ReadableChanged, "proxy readable");
  Note(proxy->WritableChanged, "proxy writable");

  NotingChannel* channel = Create("a");
  channel->SetWritable(true);
  Settle();
  proxy->SetImplementation(channel);
  channel->SetReadable(true);
  channel->WritableChanged(channel);
  EXPECT_THAT(Settle(), ElementsAre("a option 2", "a option 1", "proxy writable", "proxy readable",
                                    "readable"));

  EXPECT_EQ(proxy->SendPacket("abc"), 3);
  EXPECT_EQ(proxy->GetError(), 42);
  EXPECT_EQ(proxy->SetOption(SocketOption::kDontFragment, 0), 7);
  proxy->SetAllocationOrder({1, 0});
  proxy->SetAllocationOrder({1, 0});
  proxy->RestartAllocation();
  EXPECT_THAT(Settle(), ElementsAre("a option 0", "a restart", "a reset"));

  proxy->PacketReceived.Connect(this, [&](auto* source, auto packet) {
    EXPECT_EQ(source, proxy.get());
    notes_.emplace_back(packet);
  });
  proxy->RouteChanged.Connect(this, [&](auto*, auto& to) { notes_.push_back(to.ToString()); });
  channel->PacketReceived(channel, "hello");
  channel->RouteChanged(channel, {0x01020304, 5});
  proxy.reset();
  EXPECT_THAT(notes_, ElementsAre("hello", "1.2.3.4:5", "a destroyed"));
}

TEST_F(TransportTest, AProxyLetsGoOfAChannelThatIsReplaced) {
  {
    TransportChannelProxy proxy("a", "type", {});
    proxy.SetImplementation(Create("a"));
    Create("a");
    EXPECT_EQ(proxy.SendPacket("abc"), -1);
  }
  EXPECT_THAT(Settle(), ElementsAre("a destroyed"));
  EXPECT_TRUE(transport_.HasChannel("a"));
}

}  // namespace
}  // namespace p2p
