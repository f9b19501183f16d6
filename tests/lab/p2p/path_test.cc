// Two channels find each other through real routers, with coturn, the relay and real proxies.

#include <gmock/gmock.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <string>
#include <utility>

#include "base/thread/thread.h"
#include "p2p/base/connection.h"
#include "tests/lab/network.h"
#include "tests/lab/relay_server.h"
#include "tests/lab/servers.h"
#include "tests/support/channel_peer.h"

namespace {

using Routes = std::set<std::string>;

constexpr char kDirect[] = "local/udp > local/udp";

// A channel's end with a worker thread of its own on a host.
class Peer {
 public:
  // `carriers` are this end's and the other's.
  Peer(const lab::Host& host, const std::vector<std::string>& servers, const base::ProxyInfo& proxy,
       const std::pair<std::string, std::string>& carriers) {
    // The worker starts while this visit lasts, as a new thread stays on the host of the thread
    // that starts it.
    const lab::Visit visit = host.Enter();
    thread_.Start();
    thread_.Invoke([&] {
      peer_ = std::make_unique<test::ChannelPeer>(&networks_, servers);
      peer_->allocator().SetProxy("lab", proxy);
      peer_->directory().carrier = carriers.first;
      peer_->channel().set_carrier(carriers.second);
    });
  }
  ~Peer() { thread_.Stop(); }

  void Connect(Peer* other) {
    thread_.Invoke([&] {
      peer_->Connect([other](const std::string& xml) {
        // Posted, not invoked: if each worker waited for the other, both could hang. The text is
        // copied, since it is read after this call has returned.
        other->thread_.Post(&other->inbox_, [other, xml] {
          // Asked on the other end's own thread, where Close may have run before this message.
          if (other->peer_) other->peer_->Receive(xml);
        });
      });
    });
  }
  void Close() {
    // The channel is destroyed on the thread that it lives on, and the worker keeps running for
    // messages still on their way.
    thread_.Invoke([&] { peer_.reset(); });
  }

  // Deliberately not on the worker thread.
  void Send(const std::string& packet) { peer_->channel().SendPacket(packet); }
  bool Received(const std::string& packet) {
    return thread_.InvokeOr(false, [&] {
      return std::count(peer_->received().begin(), peer_->received().end(), packet) != 0;
    });
  }
  std::string Route() {
    return thread_.InvokeOr("", [&] { return peer_->Route(); });
  }
  std::string RemoteIp() {
    return thread_.InvokeOr("", [&] {
      const p2p::Connection* best = peer_->channel().best_connection();
      return best ? best->remote_candidate().address.IPAsString() : "";
    });
  }

 private:
  base::Thread thread_;
  base::MessageHandler inbox_;
  base::NetworkManager networks_;
  std::unique_ptr<test::ChannelPeer> peer_;
};

class PathTest : public testing::Test {
 protected:
  ~PathTest() override {
    // Null when the test never connected, or has put its peers away itself. Both are closed before
    // either is destroyed, since each holds a pointer to the other.
    if (!alice_) return;
    alice_->Close();
    bob_->Close();
  }

  void Connect(const lab::Host& one, const lab::Host& other, const base::ProxyInfo& proxy = {}) {
    ConnectWith(one, other, relay_->ConfigText() + ',', proxy);
  }
  // `relay` is the server list's entry up to the STUN server, and the two ends' carriers differ.
  void ConnectAcrossCarriers(const lab::Host& one, const lab::Host& other,
                             const std::string& relay) {
    ConnectWith(one, other, relay, {}, {"A", "B"});
  }
  void ConnectWith(const lab::Host& one, const lab::Host& other, const std::string& relay,
                   const base::ProxyInfo& proxy,
                   std::pair<std::string, std::string> carriers = {p2p::kOtherCarrier,
                                                                   p2p::kOtherCarrier}) {
    const std::vector<std::string> servers = {relay + "stun.ip=" + lab::kServerName +
                                              ",stun.port=" + std::to_string(stun_.port())};
    alice_ = std::make_unique<Peer>(one, servers, proxy, carriers);
    // The carriers are swapped for Bob: with A and B, Alice is told that she has A and the other
    // end B, and Bob the reverse.
    bob_ =
        std::make_unique<Peer>(other, servers, proxy, std::pair(carriers.second, carriers.first));
    alice_->Connect(bob_.get());
    bob_->Connect(alice_.get());
  }

  void ExpectPath(const Routes& routes) {
    // Each end is checked by itself, so a set may name the same path as seen from both sides. A
    // failed assertion here leaves only this helper, and the test goes on.
    ASSERT_TRUE(lab::WaitFor([&] {
      return routes.contains(alice_->Route()) && routes.contains(bob_->Route());
    })) << alice_->Route()
        << " and " << bob_->Route();

    // Several, so that a relay's lock is taken and used.
    for (int i = 0; i < 5; ++i) {
      // The counter runs on through the whole test: a first call uses 1 to 5 and a second 6 to 10,
      // so a packet from an old path cannot pass for a new one.
      const std::string packet = std::string(1200, 'x') + std::to_string(++packets_);
      ASSERT_TRUE(lab::WaitFor([&] {
        // Sent anew in each round, because UDP may lose packets; duplicates do no harm, as
        // Received asks only for one.
        alice_->Send("a" + packet);
        bob_->Send("b" + packet);
        return bob_->Received("a" + packet) && alice_->Received("b" + packet);
      }));
    }
  }

  // Either end may be the one whose relay address is in use.
  void ExpectRelayedPath(const Routes& routes) {
    ExpectPath(routes);
    // Five packets go each way, and each has at least 1,202 bytes, so a relay that carried them
    // all counts over 12,000.
    EXPECT_GT(relay_->relayed_bytes(), 10 * 1200u);
  }
  void ExpectRelayOverUdp() {
    ExpectRelayedPath({"local/udp > relay/udp", "relay/udp > local/udp", "stun/udp > relay/udp",
                       "relay/udp > stun/udp"});
  }

  void ExpectRelayThrough(const lab::Server& server, base::ProxyType type, const Routes& routes) {
    lab::Router left(lab::Nat::kPortPreserving), right(lab::Nat::kPortPreserving);
    lab::Host alice(left), bob(right);
    left.BlockAllButTcpPort(server.port());
    right.BlockAllButTcpPort(server.port());
    Connect(alice, bob, {type, {lab::kServerIp, server.port()}, "user", base::CryptString("word")});
    ExpectRelayedPath(routes);
  }

  lab::StunServer stun_;
  lab::RelayServer relay_;
  std::unique_ptr<Peer> alice_;
  std::unique_ptr<Peer> bob_;
  int packets_ = 0;
};

TEST_F(PathTest, DirectOnTheSameNetwork) {
  lab::Router router(lab::Nat::kFullyRandom);
  lab::Host alice(router), bob(router);
  Connect(alice, bob);
  ExpectPath({kDirect});
  EXPECT_EQ(alice_->RemoteIp(), bob.ip());
  EXPECT_EQ(bob_->RemoteIp(), alice.ip());
}

TEST_F(PathTest, DirectWithOneSideBehindNat) {
  lab::Router router(lab::Nat::kFullyRandom);
  lab::Host alice(router), bob;
  Connect(alice, bob);
  ExpectPath({kDirect});
  EXPECT_EQ(alice_->RemoteIp(), bob.ip());
  // The NAT puts its own address in place of Alice's, yet the route still reads as local at both
  // ends.
  EXPECT_EQ(bob_->RemoteIp(), router.ip());
}

TEST_F(PathTest, ByStunBetweenPortPreservingNats) {
  lab::Router left(lab::Nat::kPortPreserving), right(lab::Nat::kPortPreserving);
  lab::Host alice(left), bob(right);
  Connect(alice, bob);
  // A port-preserving NAT keeps the source port towards each destination, so the address that the
  // STUN server saw is good for the peer too.
  ExpectPath({"stun/udp > stun/udp"});
  EXPECT_EQ(alice_->RemoteIp(), right.ip());
  EXPECT_EQ(bob_->RemoteIp(), left.ip());
}

TEST_F(PathTest, ByRelayBetweenFullyRandomNats) {
  // The port differs from one destination to the next, so what the STUN server saw is of no use to
  // the peer.
  lab::Router left(lab::Nat::kFullyRandom), right(lab::Nat::kFullyRandom);
  lab::Host alice(left), bob(right);
  Connect(alice, bob);
  ExpectRelayOverUdp();
}

TEST_F(PathTest, ByRelayOverTcpWhenUdpIsBlocked) {
  lab::Router left(lab::Nat::kPortPreserving), right(lab::Nat::kPortPreserving);
  lab::Host alice(left), bob(right);
  left.BlockUdp();
  right.BlockUdp();
  Connect(alice, bob);
  ExpectRelayedPath({"local/tcp > relay/tcp", "relay/tcp > local/tcp"});
}

TEST_F(PathTest, ByRelayOverSslTcpThroughAnHttpsProxy) {
  ExpectRelayThrough(lab::HttpsProxy("user", "word"), base::ProxyType::kHttps,
                     {"local/tcp > relay/ssltcp", "relay/ssltcp > local/tcp"});
}

TEST_F(PathTest, ByRelayOverTcpThroughASocksProxy) {
  ExpectRelayThrough(lab::SocksProxy("user", "word"), base::ProxyType::kSocks5,
                     {"local/tcp > relay/tcp", "relay/tcp > local/tcp"});
}

// Two carriers try the relay first; where it gives them nothing over UDP, they go on to the LAN.
TEST_F(PathTest, DirectAcrossCarriersWithoutARelayOverUdp) {
  const struct {
    const char* name;
    std::string relay;
  } cases[] = {
      {"no relay", ""},
      {"relay down", std::string("relay.ip=") + lab::kServerIp + ",relay.udp_port=9,"},
      {"relay over TCP only", relay_->ConfigText({p2p::Protocol::kTcp}) + ','},
  };
  for (const auto& [name, relay] : cases) {
    SCOPED_TRACE(name);
    lab::Router router(lab::Nat::kFullyRandom);
    lab::Host alice(router), bob(router);
    ConnectAcrossCarriers(alice, bob, relay);
    const auto start = std::chrono::steady_clock::now();
    ExpectPath({kDirect});
    // The limit covers the five exchanges as well, so giving up on the relay must take less than 8
    // seconds.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8));
    // This round's hosts and router go away at its end, so the peers are put away first, both
    // closed before either is destroyed.
    alice_->Close();
    bob_->Close();
    alice_.reset();
    bob_.reset();
  }
}

TEST_F(PathTest, ByRelayAcrossCarriersWithARelayOverUdp) {
  lab::Router router(lab::Nat::kFullyRandom);
  lab::Host alice(router), bob(router);
  // Both are on one LAN, where a direct path would do, so it is the differing carriers that bring
  // them to the relay.
  ConnectAcrossCarriers(alice, bob, relay_->ConfigText({p2p::Protocol::kUdp}) + ',');
  ExpectRelayOverUdp();
}

TEST_F(PathTest, MovesToTheRelayWhenTheDirectPathIsCut) {
  lab::Host alice, bob;
  Connect(alice, bob);
  ExpectPath({kDirect});
  // The block names only Bob's address, so the way to the relay stays open.
  alice.BlockAddress(bob.ip());
  ExpectRelayOverUdp();
}

}  // namespace
