/*
 * Tests the channel between two peers on a simulated network, whose time passes as RunFor and
 * RunUntil are called. ChannelTest sets one channel against far ends that the test plays: AddPeer
 * announces a candidate, RunFor lets time pass and answers the pings that have come, and Check
 * pings the channel and reads its answer. What the channel signals meanwhile is collected in the
 * fixture's members. ChannelPairTest and its like let two whole stacks find each other, directly
 * or by a relay, while the test cuts and restores the paths between them.
 */
#include <map>
#include <thread>

#include "tests/p2p/base/port_fixture.h"
#include "tests/support/channel_peer.h"
#include "tests/support/relay_server.h"

namespace p2p {
namespace {

using test::Attr;
using test::FarEnd;
using test::Hex;
using test::IP;
using testing::AnyOf;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

// One channel, against peers that the test plays.
class ChannelTest : public test::PortFixture {
 protected:
  // The slots come before Connect, so the first request and the first candidate are recorded too.
  // With TCP disabled the channel gathers a single local candidate for each network. The second
  // that passes here is part of the times that the tests below count with.
  ChannelTest() {
    channel_.SignalingRequested.Connect(this, [this] { ++requests_; });
    channel_.CandidateReady.Connect(
        this, [this](auto*, const Candidate& candidate) { offered_.push_back(candidate); });
    channel_.RouteChanged.Connect(
        this, [this](auto*, const base::SocketAddress& to) { routes_.push_back(to.port()); });
    end_->allocator().set_flags(PortAllocator::kDisableTcp);
    end_->Connect([](const std::string&) {});
    sim_.RunFor(1000);
  }

  // Answers pings after `delay_ms`, for as long as that is not negative.
  struct Peer {
    explicit Peer(int port) : far("10.0.0.2", port) {}
    FarEnd far;
    int delay_ms = 0;
    // How many of the far end's packets Answer has already looked at.
    size_t seen = 0;
  };

  // A second call for the same port keeps the peer and changes its delay. The references handed
  // out stay valid as others are added, because a map does not move its elements; the answers on
  // their way rely on that too.
  Peer& AddPeer(int port, float preference = 1, int delay_ms = 0) {
    Peer& peer = peers_.try_emplace(port, port).first->second;
    peer.delay_ms = delay_ms;
    Candidate candidate = CandidateAt(peer.far.address());
    candidate.preference = preference;
    channel_.OnCandidate(candidate);
    return peer;
  }

  // Goes by single milliseconds, so that a ping is answered from the moment it arrives and the
  // delay is exact. A test that calls sim_.RunFor instead leaves the pings unanswered; they wait
  // here until the next call.
  void RunFor(int ms) {
    for (int elapsed = 0; elapsed < ms; ++elapsed) {
      sim_.RunFor(1);
      for (auto& [port, peer] : peers_) {
        for (; peer.seen < peer.far.packets.size(); ++peer.seen) Answer(peer);
      }
    }
  }
  void Answer(Peer& peer) {
    const std::string& packet = peer.far.packets[peer.seen];
    // 0001 is the type of a STUN binding request. Data and the channel's own answers start
    // otherwise and are passed over.
    if (peer.delay_ms < 0 || !packet.starts_with(Hex("0001"))) return;
    sim_.thread()->PostDelayed(peer.delay_ms, &answers_,
                               [&peer, answer = AnswerTo(packet)] { peer.far.Send(answer); });
  }

  // The type of the channel's answer, and its error if it has one.
  std::string Check(FarEnd& from, const std::string& name = test::kPeerName) {
    from.sender = offered_.at(0).address;
    Deliver(from, PingFor(offered_[0].username, name));
    const StunMessage answer = StunMessage::Parse(from.last()).value();
    const StunErrorCodeAttribute* error = answer.GetErrorCode();
    return error ? std::to_string(error->error_code()) + ' ' + error->reason() : "accepted";
  }

  test::FakeNetworks networks_{{"10.0.0.1"}};
  std::unique_ptr<test::ChannelPeer> end_ =
      std::make_unique<test::ChannelPeer>(&networks_, std::vector<std::string>(), session_id_);
  // Lives inside end_, so it must not be touched once a test has reset that.
  P2PTransportChannel& channel_ = end_->channel();
  std::map<int, Peer> peers_;
  base::MessageHandler answers_;
  int requests_ = 0;
  std::vector<Candidate> offered_;
  // Ports alone tell the routes apart, as the peers of AddPeer share one address.
  std::vector<int> routes_;
};

TEST_F(ChannelTest, SendsOnlyOverAWritableConnection) {
  EXPECT_EQ(channel_.SendPacket("none"), -1);
  EXPECT_EQ(channel_.GetError(), 10035);
  Peer& peer = AddPeer(2000);
  // A candidate alone is not enough: the connection exists, but no ping has been answered yet.
  EXPECT_EQ(channel_.SendPacket("connecting"), -1);
  RunFor(500);
  EXPECT_EQ(channel_.SendPacket("data"), 4);
  RunFor(1);
  EXPECT_EQ(peer.far.last(), "data");

  EXPECT_EQ(Check(peer.far), "accepted");
  Deliver(peer.far, "reply");
  EXPECT_THAT(end_->received(), ElementsAre("reply"));
  // The statistics are read after the channel has gone, so that they include its last state.
  end_.reset();
  // The four states follow the test: nothing yet, writable after the answered ping, readable as
  // well after Check, and nothing again at the end.
  EXPECT_THAT(Statistics(),
              HasSubstr("<channel><channelStat stat='__'/><channelStat stat='_W'/>"
                        "<channelStat stat='RW'/><channelStat stat='__'/></channel>"));
  EXPECT_THAT(Statistics(),
              HasSubstr("<remoteCandidate portType='local' addr='10.0.0.2:2000' "
                        "preference='1' username='' protocol='udp' generation='0'/>"));
}

TEST_F(ChannelTest, OtherThreadsLeaveTheSendingAndTheResetToTheWorker) {
  // Joins at once, so the call is over before the test goes on, but it has run on a thread that is
  // not the worker.
  const auto elsewhere = [](auto call) { std::thread(call).join(); };
  elsewhere([&] { EXPECT_EQ(channel_.SendPacket("none"), -1); });
  Peer& peer = AddPeer(2000);
  RunFor(500);

  const int64_t before = sim_.network().counters().datagrams;
  int taken = 0;
  elsewhere([&] {
    while (taken < 10'000 && channel_.SendPacket(std::string(1024, 'x')) == 1024) ++taken;
    channel_.Reset();
  });
  EXPECT_EQ(taken, 1024);
  EXPECT_EQ(channel_.GetError(), 10035);
  // Neither the packets nor the reset have taken effect, as the worker has not run since.
  EXPECT_EQ(sim_.network().counters().datagrams, before);
  EXPECT_TRUE(channel_.writable());

  // No time passes, but the worker does what is queued, in order: all 1,024 packets go out before
  // the reset makes the channel unwritable.
  sim_.RunFor(0);
  EXPECT_EQ(sim_.network().counters().datagrams, before + taken);
  EXPECT_EQ(peer.far.last(), std::string(1024, 'x'));
  EXPECT_FALSE(channel_.writable());
}

TEST_F(ChannelTest, AdmitsANewAddressOnlyUnderAKnownUserName) {
  FarEnd translated("192.0.2.1", 2000), again("192.0.2.1", 2001);
  // The address is unknown and so is the user name, since no candidate has come yet.
  EXPECT_EQ(Check(translated), "430 STALE CREDENTIALS");
  EXPECT_THAT(channel_.connections(), IsEmpty());

  Candidate candidate = CandidateAt({"10.0.0.2", 2000});
  channel_.OnCandidate(candidate);
  // The repeated candidate adds nothing. The two connections counted below are the announced one
  // and the one that the translated address gains by its ping.
  channel_.OnCandidate(candidate);
  EXPECT_EQ(Check(translated), "accepted");
  EXPECT_TRUE(channel_.readable());
  EXPECT_EQ(channel_.connections().size(), 2u);
  EXPECT_EQ(channel_.best_connection()->remote_candidate().address, translated.address());

  // The newer generation makes the old user name stale for a new address. The new name is known,
  // but its candidate is for TCP and cannot be paired with our UDP port, so the answer is an error
  // of another kind.
  candidate.generation = 1;
  candidate.username = "NextNextNextNext";
  candidate.protocol = "tcp";
  channel_.OnCandidate(candidate);
  EXPECT_EQ(Check(again), "430 STALE CREDENTIALS");
  EXPECT_EQ(Check(again, candidate.username), "500 SERVER ERROR");
}

// Each candidate of the peer costs a connection on every port, with its checks.
TEST_F(ChannelTest, HoldsAFewDozenOfThePeersCandidatesAtATime) {
  // There is one local port, so 100 candidates would make 100 connections; they stop at 64.
  // Repeating a candidate does not change that, and a ping from a new address is turned away even
  // under a good user name.
  for (int port = 3000; port < 3100; ++port) channel_.OnCandidate(CandidateAt({"10.0.0.2", port}));
  EXPECT_EQ(channel_.connections().size(), 64u);
  channel_.OnCandidate(CandidateAt({"10.0.0.2", 3000}));
  EXPECT_EQ(channel_.connections().size(), 64u);
  FarEnd translated("192.0.2.1", 2000);
  EXPECT_EQ(Check(translated), "500 SERVER ERROR");

  // A new generation stands in for the old one.
  Candidate next = CandidateAt({"10.0.0.2", 4000});
  next.generation = 1;
  channel_.OnCandidate(next);
  // The 64 old connections are still there, but they no longer count against the new generation,
  // which has room for the translated address as well.
  EXPECT_EQ(channel_.connections().size(), 65u);
  EXPECT_EQ(Check(translated), "accepted");
}

// A newer generation of candidates makes the older ones give way, but their connections live on
// until they fail, and our own newer ports pair with the peer's candidates again. Neither the peer
// that steps its generation with every candidate nor the one that never answers, so that we gather
// again every twenty seconds, gains a connection for each; and one that answers still finds a path.
TEST_F(ChannelTest, NeitherSideStepsItsGenerationIntoEndlessConnections) {
  constexpr size_t kFew = 256;
  uint32_t generation = 0;
  for (; generation < 1'000; ++generation) {
    Candidate candidate = CandidateAt({"10.0.0.2", static_cast<int>(3000 + generation)});
    candidate.generation = generation;
    channel_.OnCandidate(candidate);
  }
  // Not even for a moment, since each costs every later candidate a look.
  EXPECT_LE(channel_.connections().size(), kFew);

  // The loop ended at 1,000, so this goes back to 999, the last generation that was sent. With the
  // 63 candidates below it has 64, as many as are held at a time.
  --generation;
  for (int port = 5000; port < 5063; ++port) {
    Candidate candidate = CandidateAt({"10.0.0.2", port});
    candidate.generation = generation;
    channel_.OnCandidate(candidate);
  }
  // Nobody answers in these 400 seconds, so at one gathering every twenty seconds our own side
  // steps through some twenty generations.
  sim_.RunFor(400'000);
  EXPECT_GE(offered_.back().generation, 20u);
  EXPECT_LE(channel_.connections().size(), kFew);

  // Made by hand, because AddPeer would announce it without the newer generation.
  Peer& answering = peers_.try_emplace(6000, 6000).first->second;
  Candidate candidate = CandidateAt(answering.far.address());
  candidate.generation = generation + 1;
  channel_.OnCandidate(candidate);
  // One check goes out at a time, so its first waits for a round of them at most.
  RunFor(kFew * 480 + 5'000);
  ASSERT_TRUE(channel_.writable());
  EXPECT_EQ(channel_.best_connection()->remote_candidate().address, answering.far.address());
}

TEST_F(ChannelTest, APortOfAnOlderGenerationStillAdmitsThePeer) {
  AddPeer(2000, 1, /*delay_ms=*/-1);
  // Just past twenty seconds, so the channel has gathered a second time and now has ports of
  // generations 0 and 1.
  sim_.RunFor(22'000);
  ASSERT_EQ(offered_.back().generation, 1u);
  FarEnd translated("192.0.2.1", 2000);
  // Check pings the first candidate offered, whose port is of generation 0. The connection it
  // makes becomes the best one, ahead of the silent ones on the newer port.
  EXPECT_EQ(Check(translated), "accepted");
  EXPECT_EQ(channel_.best_connection()->local_candidate().generation, 0u);
}

TEST_F(ChannelTest, MovesUpToWhatIsWritableAndPreferredAndPrunesTheRest) {
  Peer& best = AddPeer(2000, 1, -1);
  AddPeer(2001, 0.5, 300);
  AddPeer(2002, 0.5, -1);
  RunFor(3000);
  // At first nothing is writable and preference alone decides, for 2000. Once 2001 has answered it
  // takes over, because a writable connection goes before a preferred one.
  EXPECT_THAT(routes_, ElementsAre(2000, 2001));
  // Of the two silent ones, 2002 is pruned because it is no better than the writable one. The
  // connection to 2000 stays, as its preference of 1 is above 0.5.
  EXPECT_EQ(channel_.connections().size(), 2u) << "the preferred one must keep its chance";

  // Slower than the 300 ms of its rival, yet it wins: between writable connections the preference
  // goes before the delay. Nothing is then left to keep the other one for.
  best.delay_ms = 400;
  RunFor(3000);
  EXPECT_THAT(routes_, ElementsAre(2000, 2001, 2000));
  EXPECT_EQ(channel_.connections().size(), 1u);
  EXPECT_THAT(Statistics(),
              HasSubstr("<stateCmp old='C-W' new='C-W'/><prefCmp old='0.5' new='1'/>"));
}

TEST_F(ChannelTest, PrunesWithinANetworkAndSwitchesForTenMillisecondsOnly) {
  networks_.addresses.push_back("10.0.1.1");
  sim_.network().path(IP("10.0.0.1"), IP("10.0.0.2")).delay_ms = 50;
  test::Path& second = sim_.network().path(IP("10.0.1.1"), IP("10.0.0.2"));
  second.delay_ms = 400;
  AddPeer(2000);
  // A sort follows every candidate, also one that no port can reach.
  const auto best_network = [&](int second_delay_ms) {
    second.delay_ms = second_delay_ms;
    RunFor(30'000);
    channel_.OnCandidate(CandidateAt({"10.0.0.2", 1}, "tcp"));
    return channel_.best_connection()->local_candidate().network_name;
  };
  EXPECT_EQ(best_network(400), "10.0.0.1");
  // At 41 ms the second network is 9 ms faster than the 50 ms of the first, which is too little to
  // switch for. At 35 ms the gain is 15 ms, and the channel moves.
  EXPECT_EQ(best_network(41), "10.0.0.1");
  // Each network keeps its own connection, although one of them is better. The next check shows
  // that the faster one already stands first in the list while the slower one is still in use.
  ASSERT_EQ(channel_.connections().size(), 2u);
  EXPECT_NE(channel_.connections()[0], channel_.best_connection());
  EXPECT_EQ(best_network(35), "10.0.1.1");
}

TEST_F(ChannelTest, PingsInTurnAndTheBestConnectionEveryOtherTime) {
  Peer& best = AddPeer(2000, 0.5, -1);
  Peer& second = AddPeer(2001, 0.8, -1);
  Peer& third = AddPeer(2002, 0.9, -1);
  // Checks go out every 480 ms, one at a time. The 1,000 ms of the fixture end 40 ms after the
  // second of them, so the next is due 440 ms after the peers were added. The three then take
  // turns, the most preferred first: 440, 920, 1400, and again from 1880.
  RunFor(6 * 480);
  EXPECT_THAT(third.far.times, ElementsAre(440, 1880));
  EXPECT_THAT(second.far.times, ElementsAre(920, 2360));
  EXPECT_THAT(best.far.times, ElementsAre(1400, 2840));

  // Answering one ping makes this connection writable and so the best. The next four checks fall
  // at 3320, 3800, 4280 and 4760: the best one gets the second and the fourth, and the other two
  // share the rest, 960 ms apart.
  Deliver(best.far, AnswerTo(best.far.last()));
  RunFor(4 * 480);
  EXPECT_THAT(best.far.times, ElementsAre(1400, 2840, 3800, 4760));
  EXPECT_EQ(second.far.times.back() - third.far.times.back(), 960);
}

TEST_F(ChannelTest, GathersAgainEveryTwentySecondsUntilWritableAndOnEachFall) {
  // With the second of the fixture this makes 41 seconds, so gathering has begun at 0, 20 and 40
  // seconds: three requests, and generations 0 to 2.
  RunFor(40'000);
  EXPECT_EQ(requests_, 3);
  EXPECT_EQ(offered_.back().generation, 2u);

  Peer& peer = AddPeer(2000);
  EXPECT_EQ(channel_.connections().size(), 1u) << "only the newest generation is paired";
  // Three more periods of twenty seconds pass without a request, because the channel is now
  // writable.
  RunFor(60'000);
  EXPECT_EQ(requests_, 3);

  // From here the peer is silent, and the channel must notice within seven seconds and gather at
  // once.
  peer.delay_ms = -1;
  ASSERT_TRUE(sim_.RunUntil([&] { return !channel_.writable(); }, 7000));
  EXPECT_EQ(requests_, 4);
  // The new generation's own attempt times out 16 seconds later.
  RunFor(15'000);
  EXPECT_EQ(requests_, 4);
  RunFor(4000);
  EXPECT_EQ(requests_, 5);
}

TEST_F(ChannelTest, ASlotMayDestroyIt) {
  // The channel is destroyed in the midst of its own signal, so it must not touch itself after
  // raising it. The peers and the clock belong to the fixture and run on.
  channel_.WritableChanged.Connect(this, [this](auto*) { end_.reset(); });
  AddPeer(2000);
  RunFor(2000);
  EXPECT_FALSE(end_);
}

TEST_F(ChannelTest, SignalingThatComesAfterRecoveryStartsNoEndlessGathering) {
  // Cuts off whoever would answer the request for signaling, so that the one made at twenty
  // seconds stays open until the test itself calls OnSignalingReady.
  end_->transport().SignalingRequested.DisconnectAll();
  RunFor(20'000);
  AddPeer(2000);
  RunFor(500);
  // The late word comes when the channel has been writable for a while. It must not set off the
  // twenty-second rhythm again, so the count stays at 2.
  channel_.OnSignalingReady();
  RunFor(60'000);
  EXPECT_EQ(requests_, 2);
}

TEST_F(ChannelTest, ResetStartsOverWithTheSameOptionsAndTheNewOrder) {
  channel_.SetOption(base::SocketOption::kDontFragment, 1);
  // A packet of 1,000 bytes does not fit through 576, and with the option set it must fail instead
  // of being split. That it fails again after the reset shows that the option has been kept.
  sim_.network().default_path().mtu = 576;
  const auto expect_no_fragments = [&] {
    AddPeer(2000);
    RunFor(5000);
    EXPECT_EQ(channel_.SendPacket(std::string(1000, 'x')), -1);
    EXPECT_EQ(channel_.GetError(), 10040);
  };
  expect_no_fragments();

  // Swaps the first two kinds, which the statistics of the new attempt show as RELAY before UDP.
  channel_.SetAllocationOrder({1, 0, 2, 3});
  channel_.Reset();
  EXPECT_FALSE(channel_.writable());
  EXPECT_THAT(channel_.connections(), IsEmpty());
  expect_no_fragments();
  // One candidate came from each gathering, and the generations begin again at 0.
  EXPECT_EQ(offered_.size(), 2u);
  EXPECT_EQ(offered_.back().generation, 0u);
  EXPECT_THAT(Statistics(), HasSubstr("seq='RELAY,UDP,TCP,SSLTCP'"));
}

// Two whole stacks against each other.
class ChannelPairTest : public testing::Test {
 protected:
  // Waits until both ends are on a matching route, then checks that packets flow both ways. It
  // takes a matcher because some paths have two equal forms, with the relay at one end or at the
  // other.
  void ExpectExchange(const testing::Matcher<std::string>& route) {
    ASSERT_TRUE(sim_.RunUntil([&] {
      return route.Matches(alice_.Route()) && route.Matches(bob_.Route());
    })) << alice_.Route()
        << " and " << bob_.Route();
    // Lets what is still under way arrive before the counting starts.
    sim_.RunFor(3000);
    const size_t before = bob_.received().size();
    for (int i = 0; i < 10; ++i) {
      alice_.channel().SendPacket("to bob");
      bob_.channel().SendPacket("to alice");
      sim_.RunFor(100);
    }
    EXPECT_EQ(bob_.received().size(), before + 10);
    // Alice's packets are counted from Bob's number, so both must have received equally many over
    // all the calls of a test. One packet lost or doubled in either direction would show.
    EXPECT_EQ(alice_.received(), std::vector<std::string>(before + 10, "to alice"));
  }

  test::Simulation sim_{1, UINT32_MAX - 10'000};
  test::RelayServer relay_{sim_.thread(), IP("203.0.113.1")};
  test::FakeNetworks alices_networks_{{"10.0.0.1"}};
  test::FakeNetworks bobs_networks_{{"10.0.0.2"}};
  test::ChannelPeer alice_{&alices_networks_, {relay_.ConfigText()}};
  test::ChannelPeer bob_{&bobs_networks_, {relay_.ConfigText()}};
};

TEST_F(ChannelPairTest, FallsFromPathToPathAndThenHoldsTheLastOne) {
  sim_.network().default_path().delay_ms = 10;
  alice_.Connect(&bob_);
  bob_.Connect(&alice_);
  ExpectExchange("local/udp > local/udp");

  // The direct path is gone for UDP and TCP alike, but both peers still reach the relay.
  sim_.network().Cut(IP("10.0.0.1"), IP("10.0.0.2"));
  ExpectExchange(AnyOf("local/udp > relay/udp", "relay/udp > local/udp"));

  // Drops all datagrams from here to the end of the test. The direct path is still cut, so TCP to
  // the relay is what remains.
  sim_.network().set_filter([](const test::Datagram&) { return false; });
  ExpectExchange(AnyOf("local/tcp > relay/tcp", "relay/tcp > local/tcp"));

  sim_.network().ResetStreams(IP("203.0.113.1"));
  sim_.network().Restore(IP("10.0.0.1"), IP("10.0.0.2"));
  ExpectExchange("local/tcp > local/tcp");

  // Half an hour, in which neither end may lose the channel for a moment. RunUntil gives false
  // when the condition has never come true.
  EXPECT_FALSE(sim_.RunUntil(
      [&] { return !alice_.channel().writable() || !bob_.channel().readable(); }, 1'800'000));
  ExpectExchange("local/tcp > local/tcp");
}

// Peers of two carriers try the relay first. Where it offers them nothing, they must not wait for
// each other's first candidate, and a new generation must not either.
TEST_F(ChannelPairTest, PeersOfTwoCarriersGoOnWhenTheRelayOffersNothing) {
  const struct {
    const char* name;
    std::vector<std::string> servers;
    // What both ends must end up on; when empty, the route is not checked.
    const char* route;
  } cases[] = {
      {"no relay", {}, "local/udp > local/udp"},
      {"relay down", {"relay.ip=203.0.113.9,relay.udp_port=3478"}, "local/udp > local/udp"},
      {"relay over TCP only", {relay_.ConfigText({Protocol::kTcp})}, "local/udp > local/udp"},
      {"relay over UDP", {relay_.ConfigText({Protocol::kUdp})}, ""},
  };
  for (const auto& [name, servers, route] : cases) {
    SCOPED_TRACE(name);
    test::ChannelPeer alice(&alices_networks_, servers);
    test::ChannelPeer bob(&bobs_networks_, servers);
    // Each side is told the other's carrier, and the two differ, which is what brings the relay to
    // the front.
    alice.directory().carrier = "A";
    alice.channel().set_carrier("B");
    bob.directory().carrier = "B";
    bob.channel().set_carrier("A");
    alice.Connect(&bob);
    bob.Connect(&alice);
    const auto expect_path = [&] {
      const uint32_t start = base::Time();
      // The generous limit of RunUntil tells a channel that never connects from one that is merely
      // late, which the check of 8 seconds below catches.
      EXPECT_TRUE(sim_.RunUntil(
          [&] { return alice.channel().writable() && bob.channel().writable(); }, 300'000));
      EXPECT_LT(base::TimeDiff(base::Time(), start), 8000);
      if (*route) {
        EXPECT_EQ(alice.Route() + ", " + bob.Route(), std::string(route) + ", " + route);
      }
    };
    expect_path();
    // Both sides start over, and the second attempt has to be as quick as the first.
    alice.channel().Reset();
    bob.channel().Reset();
    expect_path();
  }
}

// Peers whose direct path takes no UDP meet through the relay. Once the relay has gone, however it
// goes, they must move to the direct TCP path before the channel would call their connections dead.
// A relay over TCP is taken only while the direct path is cut as well, so it comes back as the
// relay goes.
TEST_F(ChannelPairTest, MovesOffARelayThatIsGoneForGood) {
  const uint32_t relay = IP("203.0.113.1");
  const struct {
    const char* name;
    Protocol protocol;
    int runs_ms;  // Before the relay goes.
    bool resets;  // Whether its streams are reset; else it falls silent.
  } cases[] = {
      {"silent over UDP", Protocol::kUdp, 10'000, false},
      {"silent over UDP just before a refresh", Protocol::kUdp, 599'000, false},
      {"silent over TCP", Protocol::kTcp, 10'000, false},
      {"reset over TCP", Protocol::kTcp, 10'000, true},
      {"reset over TCP after a refresh", Protocol::kTcp, 700'000, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const bool over_udp = c.protocol == Protocol::kUdp;
    sim_.network().default_path().delay_ms = 10;
    // With a relay over UDP, datagrams pass if they come from it or go to it; with one over TCP
    // none pass at all. The direct path is thus never open to UDP. The filter outlives this round
    // of the loop, so it captures by value.
    sim_.network().set_filter([relay, over_udp](const test::Datagram& d) {
      return over_udp && (d.from.ip() == relay || d.to.ip() == relay);
    });
    // Undoes the cuts that the previous case has left behind.
    for (const uint32_t peer : {IP("10.0.0.1"), IP("10.0.0.2")})
      sim_.network().Restore(peer, relay);
    if (!over_udp) sim_.network().Cut(IP("10.0.0.1"), IP("10.0.0.2"));
    test::ChannelPeer alice(&alices_networks_, {relay_.ConfigText({c.protocol})});
    test::ChannelPeer bob(&bobs_networks_, {relay_.ConfigText({c.protocol})});
    alice.Connect(&bob);
    bob.Connect(&alice);
    const auto through_relay = [&] {
      return alice.Route().find("relay/") != std::string::npos &&
             bob.Route().find("relay/") != std::string::npos;
    };
    ASSERT_TRUE(sim_.RunUntil(through_relay));
    sim_.RunFor(c.runs_ms);
    // The route must still be the relay after the wait, else the move that is timed below would
    // prove nothing.
    ASSERT_TRUE(through_relay()) << alice.Route() << ", " << bob.Route();

    if (c.resets) sim_.network().ResetStreams(relay);
    // The streams are reset first where the case asks for it; the cut then keeps the peers from
    // reaching the relay again. Without a reset, silence is all they have to go by.
    for (const uint32_t peer : {IP("10.0.0.1"), IP("10.0.0.2")}) sim_.network().Cut(peer, relay);
    sim_.network().Restore(IP("10.0.0.1"), IP("10.0.0.2"));
    const uint32_t gone = base::Time();
    EXPECT_TRUE(sim_.RunUntil([&] {
      return alice.Route() == "local/tcp > local/tcp" && bob.Route() == "local/tcp > local/tcp";
    }));
    // Counted from the moment the relay went, for both ends together.
    EXPECT_LE(base::TimeDiff(base::Time(), gone), 15'000);
  }
}

}  // namespace
}  // namespace p2p
