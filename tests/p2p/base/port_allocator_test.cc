/*
 * Runs whole allocation sessions on a simulated clock and checks which candidates they offer, when
 * and with what preference. Begin opens a session and turns each candidate it announces into a
 * line such as "4000 relay/udp 0.5"; Gather also starts the later phases, lets 20 seconds pass and
 * hands the lines back. The tests vary the server list, the carrier, the networks and the flags,
 * and compare the lines. These pile up in offers_ across sessions until Gather or a test empties
 * it.
 */
#include "p2p/base/relay_config.h"
#include "tests/p2p/base/port_fixture.h"
#include "tests/support/fake_networks.h"
#include "tests/support/relay_server.h"

namespace p2p {
namespace {

using test::FarEnd;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Pair;

class AllocatorTest : public test::PortFixture {
 protected:
  AllocatorTest() { directory_.servers = {relay_.ConfigText()}; }

  // Replaces a session still held. The slots are connected before GetInitialPorts, so that nothing
  // announced during that call is missed.
  void Begin(PortAllocator& allocator, const std::string& carrier = kOtherCarrier) {
    start_ = base::Time();
    session_ = allocator.CreateSession("data", "test", session_id_, carrier);
    session_->set_generation(3);
    session_->PortReady.Connect(this, [this](PortAllocatorSession*, Port* port) {
      ports_.push_back(port);
      // Ports can go away while the session lives, for instance when they expire unused; ports_
      // would then keep dangling pointers.
      port->SignalDestroyed.Connect(this, [this](Port* gone) { std::erase(ports_, gone); });
    });
    session_->CandidatesReady.Connect(this, [this](auto*, const std::vector<Candidate>& batch) {
      for (const Candidate& candidate : batch) {
        EXPECT_EQ(candidate.name, "data");
        EXPECT_EQ(candidate.generation, 3u);
        offers_.push_back(std::to_string(base::Time() - start_) + ' ' + candidate.type + '/' +
                          candidate.protocol + ' ' + FormatPreference(candidate.preference));
      }
    });
    session_->GetInitialPorts();
  }

  // Every phase, as "time type/protocol preference".
  std::vector<std::string> Gather(const std::string& carrier = kOtherCarrier) {
    Begin(allocator_, carrier);
    session_->StartGetAllPorts();
    sim_.RunFor(20'000);
    return std::exchange(offers_, {});
  }

  // Answers the last request the server got, whose id the answer must repeat. The attribute gives
  // family 0001, port 0x1234 or 4660 and address c0000201 or 192.0.2.1.
  void Map(FarEnd& stun) {
    Deliver(stun,
            test::Stun("0101", test::IdOf(stun.last()), test::Hex("0001 0008 0001 1234 c0000201")));
  }

  test::RelayServer relay_{sim_.thread(), test::IP("203.0.113.1")};
  test::FakeNetworks networks_{{"10.0.0.1"}};
  test::FakeRelayDirectory directory_;
  HttpPortAllocator allocator_{&networks_, "agent", &directory_};
  std::unique_ptr<PortAllocatorSession> session_;
  uint32_t start_ = 0;
  std::vector<Port*> ports_;
  std::vector<std::string> offers_;
};

TEST_F(AllocatorTest, RunsOnePhaseEveryThreeSecondsInTheOrderOfTheCarriers) {
  const auto udp_first =
      ElementsAre("1000 local/udp 1", "4000 relay/udp 0.5", "7000 local/tcp 0.8");
  EXPECT_THAT(Gather("netcom"), udp_first);
  directory_.carrier = "telcom";
  EXPECT_THAT(Gather("other"), udp_first);
  EXPECT_THAT(Gather("telcom"), udp_first);
  // Of the four pairs of carriers tried, only a netcom session with a telcom directory puts the
  // relay first, which also lifts its preference from 0.5 to 1.
  EXPECT_THAT(Gather("netcom"),
              ElementsAre("1000 relay/udp 1", "4000 local/udp 1", "7000 local/tcp 0.8"));
  EXPECT_THAT(directory_.keys, testing::Each("7"));

  // The numbers stand for UDP, RELAY, TCP and SSLTCP, counted from 0. The repeated 0 counts once
  // and the absent 1 is not filled in, hence the record 'UDP,TCP,SSLTCP' below.
  session_->SetAllocationOrder({0, 0, 2, 3});
  session_.reset();
  for (const char* record :
       {"<allocPhase seq='UDP,RELAY,TCP,SSLTCP'/>", "<allocPhase seq='RELAY,UDP,TCP,SSLTCP'/>",
        "<allocPhase seq='UDP,TCP,SSLTCP'/>", "<allocSeq action='end'/>"}) {
    EXPECT_THAT(Statistics(), HasSubstr(record));
  }
}

TEST_F(AllocatorTest, HoldsRelayCandidatesBackUntilThePhaseOfTheirProtocol) {
  allocator_.set_flags(PortAllocator::kDisableUdp | PortAllocator::kDisableTcp);
  directory_.servers = {relay_.ConfigText({Protocol::kTcp})};
  // TCP is the third phase, at 1000 + 2 * 3000 = 7000, and SSLTCP the fourth, at 10000.
  EXPECT_THAT(Gather(), ElementsAre("7000 relay/tcp 0.5"));
  directory_.servers = {relay_.ConfigText({Protocol::kSslTcp})};
  EXPECT_THAT(Gather(), ElementsAre("10000 relay/ssltcp 0.5"));
  allocator_.set_flags(allocator_.flags() | PortAllocator::kDisableRelay);
  EXPECT_THAT(Gather(), IsEmpty());
}

TEST_F(AllocatorTest, LaterPhasesRunOnlyBetweenStartAndStop) {
  Begin(allocator_);
  sim_.RunFor(100'000);
  session_->StartGetAllPorts();
  sim_.RunFor(5000);
  session_->StopGetAllPorts();
  EXPECT_FALSE(session_->IsGettingAllPorts());
  networks_.addresses.push_back("10.0.1.1");
  sim_.RunFor(95'000);
  EXPECT_THAT(ports_, IsEmpty()) << "unused ports expire";

  session_->StartGetAllPorts();
  sim_.RunFor(3000);
  // Without StartGetAllPorts the first 100 seconds bring one phase. The next comes 3000 ms after
  // the call, not at once. The network added at 105000, after the stop, is not served until the
  // restart at 200000: it gets its UDP candidate 250 ms later, while the sequence goes on with TCP
  // at 203000 instead of beginning again.
  EXPECT_THAT(offers_, ElementsAre("1000 local/udp 1", "103000 relay/udp 0.5", "200250 local/udp 1",
                                   "203000 local/tcp 0.8"));
}

TEST_F(AllocatorTest, ANewNetworkStartsAtThePhaseThatWorked) {
  Gather();
  FarEnd peer("10.0.0.2", 2000);
  // The second port to become ready gets a connection, and the answered ping shows the session
  // that its phase works.
  ConnectTo(*ports_.at(1), CandidateAt(peer.address()))->Ping(base::Time());
  sim_.RunFor(0);
  Deliver(peer, AnswerTo(peer.last()));
  networks_.addresses.push_back("10.0.1.1");
  sim_.RunFor(250);
  // Both candidates of the new network come together at 20000 + 250. Had its phases begun afresh,
  // the relay would have followed 3000 ms after the local one.
  EXPECT_THAT(offers_, ElementsAre("20250 local/udp 1", "20250 relay/udp 0.5"));
}

TEST_F(AllocatorTest, HandsItsProxyToThePortsForAsLongAsItLives) {
  directory_.servers = {relay_.ConfigText({Protocol::kUdp})};
  {
    HttpPortAllocator allocator(&networks_, "agent", &directory_);
    allocator.SetProxy("browser", {base::ProxyType::kHttps, {"10.0.0.254", 3128}});
    Begin(allocator);
    sim_.RunFor(1000);
    EXPECT_THAT(offers_, ElementsAre("1000 local/udp 1", "1000 relay/udp 0.5"));
    EXPECT_EQ(PortProxySettings::Get().user_agent, "browser");
    // session_ belongs to the fixture and would outlive the allocator, which ends with this block.
    session_.reset();
  }
  EXPECT_EQ(PortProxySettings::Get().proxy.type, base::ProxyType::kNone);
}

TEST_F(AllocatorTest, AsksEachStunServerOfTheListOnce) {
  FarEnd first("203.0.113.2", 3478), second("203.0.113.2", 3479);
  directory_.servers = {"stun.ip=203.0.113.2,stun.port=3478",
                        "",
                        "stun.ip=203.0.113.2",
                        "stun.port=3478,stun.ip=203.0.113.2",
                        "stun.ip=0.0.0.0,stun.port=1",
                        "stun.ip=203.0.113.2,stun.port=3479/udp"};
  Begin(allocator_);
  sim_.RunFor(1000);
  EXPECT_EQ(sim_.network().counters().datagrams, 2);
  Map(first);
  Map(second);
  sim_.RunFor(10'000);
  Map(first);
  EXPECT_THAT(offers_, ElementsAre("1000 local/udp 1", "1000 stun/udp 0.9", "1000 stun/udp 0.9"));

  offers_.clear();
  first.packets.clear();
  session_.reset();
  allocator_.set_flags(PortAllocator::kDisableStun);
  EXPECT_THAT(Gather(), ElementsAre("1000 local/udp 1", "7000 local/tcp 0.8"));
  EXPECT_THAT(first.packets, IsEmpty());
}

TEST_F(AllocatorTest, TheBasicOneUsesItsRelayOnlyWithAStunServer) {
  FarEnd stun("203.0.113.2", 3478);
  const base::SocketAddress relay = relay_.address(Protocol::kUdp).address;
  BasicPortAllocator with(&networks_, stun.address(), relay);
  BasicPortAllocator without(&networks_, std::nullopt, relay);
  for (BasicPortAllocator* allocator : {&with, &without}) {
    Begin(*allocator);
    session_->StartGetAllPorts();
    sim_.RunFor(0);
    Map(stun);
    sim_.RunFor(5000);
  }
  // The first three lines are from the allocator with a STUN server, the last from the one
  // without, whose relay address alone brings no relay candidate.
  EXPECT_THAT(offers_, ElementsAre("0 local/udp 1", "0 stun/udp 0.9", "3000 relay/udp 0.5",
                                   "0 local/udp 1"));
}

TEST_F(AllocatorTest, ShakesItsConnectionsOnlyWhenAskedTo) {
  for (const bool shake : {false, true}) {
    allocator_.set_flags(shake ? uint32_t{PortAllocator::kEnableShake} : 0);
    Begin(allocator_);
    sim_.RunFor(1000);
    Port* port = ports_.back();
    ConnectTo(*port, CandidateAt({"10.0.0.2", 2000}));
    // Checks at 44,999 ms and at 90,000 ms after the start: the first finds the connection in both
    // rounds, the second only without the flag. The second connection shows that shaking goes on.
    sim_.RunFor(43'999);
    EXPECT_EQ(port->connections().size(), 1u);
    sim_.RunFor(45'001);
    EXPECT_EQ(port->connections().empty(), shake);
    ConnectTo(*port, CandidateAt({"10.0.0.2", 2001}));
    sim_.RunFor(90'000);
    EXPECT_EQ(port->connections().empty(), shake);
  }
}

TEST_F(AllocatorTest, TheFirstProbeResultConfiguresTheSession) {
  FarEnd server("203.0.113.3", 1000);
  Begin(allocator_);
  auto& session = static_cast<HttpPortAllocatorSession&>(*session_);
  CWQSocketPingObject failed("");
  session.OnEnded(&failed, "relay.ip=203.0.113.9");
  session.OnEnded(&session.probe(), nullptr);
  session.OnEnded(nullptr,
                  "relay.ip=203.0.113.4;203.0.113.3,relay.udp_port=1000,username=me,"
                  "password=secret,magic_cookie=KEKS");
  session.OnEnded(&session.probe(), "relay.ip=203.0.113.9");
  session.StartGetAllPorts();
  sim_.RunFor(3000);

  EXPECT_THAT(directory_.keys, IsEmpty());
  EXPECT_THAT(server.last(), HasSubstr("KEKS"));
  EXPECT_THAT(Statistics(), HasSubstr("<cfgReady username='me' magiccookie='KEKS' "
                                      "relayIp='203.0.113.4' relayUdpPort='1000' relayTcpPort=''"));
  EXPECT_THAT(Statistics(), Not(testing::AnyOf(HasSubstr("secret"), HasSubstr("203.0.113.9"))));
}

TEST_F(AllocatorTest, LeavesTheListAloneAfterThreeProbeResultsOrARepeatedOne) {
  for (const std::vector<const char*>& results :
       {std::vector{"a", "b", "c"}, std::vector{"a", "a"}, std::vector{"a", "b"}}) {
    // Checks the round before: neither three results nor a repeated one led to a query. The last
    // list, with two different results, does lead to one, which is checked after the loop.
    EXPECT_THAT(directory_.keys, IsEmpty());
    Begin(allocator_);
    for (const char* text : results) {
      static_cast<HttpPortAllocatorSession&>(*session_).OnEnded(nullptr, text);
    }
    sim_.RunFor(10'000);
  }
  EXPECT_THAT(directory_.keys, ElementsAre("7"));
}

TEST_F(AllocatorTest, KeepsWhatTheServerAnnounced) {
  allocator_.SetRelayInfo({{{"203.0.113.2", 3478}}, {"relay.example"}, "token"});
  EXPECT_EQ(allocator_.relay_info().relay_token, "token");
  EXPECT_THAT(Gather(), Not(testing::Contains(HasSubstr("stun"))));
}

TEST(RelayConfig, KeepsTheWellFormedEntries) {
  // Blanks around names and values go, and entries lacking a name, a value or the equals sign are
  // dropped. The later of two equal names wins, and only the first equals sign splits, so "a=b=c"
  // gives "b=c".
  const RelayConfig config(
      ",, relay.ip\t= 192.0.2.1\r\n,relay.udp_port=1,,word,=1,empty= ,relay.udp_port=2,a=b=c,");
  EXPECT_THAT(config.values(), ElementsAre(Pair("a", "b=c"), Pair("relay.ip", "192.0.2.1"),
                                           Pair("relay.udp_port", "2")));
  // A UDP port that is not a number still yields an address, with port 0; the TCP port, which is
  // not given, yields none.
  EXPECT_THAT(RelayConfig("relay.ssltcp_port=443,relay.udp_port=x").RelayAddresses("192.0.2.1"),
              ElementsAre(ProtocolAddress{{"192.0.2.1", 0}, Protocol::kUdp},
                          ProtocolAddress{{"192.0.2.1", 443}, Protocol::kSslTcp}));
}

}  // namespace
}  // namespace p2p
