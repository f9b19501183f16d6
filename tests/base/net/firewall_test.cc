/*
 * Runs the firewall socket server over a simulated network, with one socket behind the firewall
 * and others directly on the network. Rules are added through the manager or on the server itself,
 * and decide what happens to datagrams and connections. The tests let the server wait or the
 * simulation run before they look at what arrived. The WinFirewall tests stand apart and use no
 * network.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "base/net/firewall_socket_server.h"
#include "base/net/win_firewall.h"
#include "tests/base/net/socket_probe.h"
#include "tests/support/simulation.h"

namespace base {
namespace {

using test::SocketProbe;
using Direction = FirewallDirection;
using Protocol = FirewallProtocol;

const SocketAddress kInside(0x0A000001, 1);
const SocketAddress kFriend(0x0A000002, 2);
const SocketAddress kStranger(0x0A000003, 3);

class FirewallTest : public testing::Test {
 protected:
  // The factory decides the side: firewall_ gives a filtered socket, outside_ a plain one on the
  // same network.
  static SocketProbe Bound(SocketFactory& factory, SocketType type, const SocketAddress& address) {
    auto socket = factory.CreateAsyncSocket(type);
    socket->Bind(address);
    return SocketProbe(std::move(socket));
  }

  test::Simulation simulation_;
  SocketServer& outside_ = simulation_.network();
  FirewallManager manager_;
  // Points to the network and to the manager, so both are declared before it and outlive it.
  FirewallSocketServer firewall_{&outside_, &manager_};
};

TEST_F(FirewallTest, TheFirstMatchingRuleDecides) {
  { FirewallSocketServer gone(&outside_, &manager_); }
  // A server that is already gone must not be reached by these rules. Port 0 and address 0 match
  // anything. UDP to the friend skips the first rule, which is for incoming traffic, and is
  // refused by the second before the third can allow it; where nothing matches, traffic passes.
  manager_.AddRule(true, Protocol::kAny, Direction::kIncoming, {kFriend.ip(), 0});
  manager_.AddRule(false, Protocol::kUdp, Direction::kAny, {});
  manager_.AddRule(true, Protocol::kUdp, Direction::kAny, kFriend);
  manager_.AddRule(false, Protocol::kTcp, Direction::kOutgoing, {0, kStranger.port()});
  EXPECT_TRUE(firewall_.Check(Protocol::kUdp, Direction::kIncoming, kFriend));
  EXPECT_FALSE(firewall_.Check(Protocol::kUdp, Direction::kOutgoing, kFriend));
  EXPECT_FALSE(firewall_.Check(Protocol::kUdp, Direction::kIncoming, kStranger));
  EXPECT_FALSE(firewall_.Check(Protocol::kTcp, Direction::kOutgoing, kStranger));
  EXPECT_TRUE(firewall_.Check(Protocol::kTcp, Direction::kOutgoing, kFriend));
  manager_.ClearRules();
  EXPECT_TRUE(firewall_.Check(Protocol::kUdp, Direction::kOutgoing, kFriend));
}

TEST_F(FirewallTest, BlockedDatagramsVanish) {
  firewall_.AddRule(false, Protocol::kUdp, Direction::kAny, kStranger);
  SocketProbe inside = Bound(firewall_, SocketType::kDatagram, kInside);
  SocketProbe a_friend = Bound(outside_, SocketType::kDatagram, kFriend);
  SocketProbe stranger = Bound(outside_, SocketType::kDatagram, kStranger);
  // The sender is told that all 3 bytes went out, though they are dropped.
  EXPECT_EQ(inside.SendTo("out", kStranger), 3);
  inside.SendTo("out", kFriend);
  stranger.SendTo("", kInside);
  stranger.SendTo("bad", kInside);
  a_friend.SendTo("good", kInside);
  firewall_.Wait(1, true);
  SocketAddress sender;
  // Both datagrams of the stranger were sent first, yet the first one read is the friend's.
  EXPECT_EQ(inside.Receive(10, &sender), "good");
  EXPECT_EQ(sender, kFriend);
  EXPECT_EQ(a_friend.Receive(), "out");

  EXPECT_EQ(inside->Connect(kStranger), 0);
  EXPECT_EQ(inside.Send("out"), 3);
  stranger.SendTo("bad", kInside);
  simulation_.RunFor(0);
  EXPECT_EQ(inside.Receive(), "");
  // Finding only a blocked datagram has to look like finding none, not like an error.
  EXPECT_TRUE(inside->IsBlocking());
  EXPECT_EQ(stranger.reads, 0);
}

TEST_F(FirewallTest, BlockedStreamsNeverStand) {
  firewall_.AddRule(false, Protocol::kTcp, Direction::kAny, kStranger);
  const auto caller = firewall_.CreateSocket(SocketType::kStream);
  EXPECT_EQ(caller->Connect(kStranger), -1);
  EXPECT_EQ(caller->GetError(), SocketError::kHostUnreachable);

  SocketProbe listener = Bound(firewall_, SocketType::kStream, kInside);
  listener->Listen(5);
  SocketProbe stranger = Bound(outside_, SocketType::kStream, kStranger);
  SocketProbe a_friend = Bound(outside_, SocketType::kStream, kFriend);
  stranger->Connect(kInside);
  a_friend->Connect(kInside);
  simulation_.RunFor(0);
  EXPECT_EQ(listener.reads, 1);
  // The stranger called first, but Accept passes over it to the friend, and the stranger sees its
  // connection closed.
  const auto accepted = listener->Accept(nullptr);
  EXPECT_EQ(accepted->GetRemoteAddress(), kFriend);
  EXPECT_EQ(listener->Accept(nullptr), nullptr);
  simulation_.RunFor(0);
  EXPECT_EQ(stranger.closes, 1);
  EXPECT_EQ(a_friend.closes, 0);
}

class ListProfile : public FirewallProfile {
  bool Enabled() override { return true; }
  // A new path enters the map with the Listing whose value is zero, which the test below expects
  // to count as unknown.
  Listing FindApplication(const std::string& path) override { return listings_[path]; }
  bool AddApplication(const std::string& path, const std::string&, bool enabled) override {
    listings_[path] = enabled ? Listing::kEnabled : Listing::kDisabled;
    return true;
  }

  std::map<std::string, Listing> listings_;
};

TEST(WinFirewallTest, AnswersFromItsProfileUntilShutDown) {
  WinFirewall firewall(std::make_unique<ListProfile>());
  const auto query = [&](const char* path) {
    // Starts as true, so that a false must come from the query.
    bool known = true;
    const bool authorized = firewall.QueryAuthorized(path, &known);
    return std::pair(authorized, known);
  };
  EXPECT_TRUE(firewall.Initialize() && firewall.Enabled());
  firewall.AddApplication("on.exe", "On", true);
  firewall.AddApplication("off.exe", "Off", false);
  EXPECT_EQ(query("on.exe"), std::pair(true, true));
  EXPECT_EQ(query("off.exe"), std::pair(false, true));
  EXPECT_EQ(query("other.exe"), std::pair(false, false));

  firewall.Shutdown();
  EXPECT_FALSE(firewall.Enabled() || firewall.AddApplication("on.exe", "On", true));
  EXPECT_EQ(query("on.exe"), std::pair(false, false));
}

// The worker threads of two network objects prepare their ports at the same time. Without the
// lock, the thread sanitizer reports a race here.
TEST(WinFirewallTest, ThreadsMayAskAtOnce) {
  constexpr int kThreads = 4;
  constexpr int kRounds = 100;
  WinFirewall firewall;
  // Declared after the firewall, so the threads are joined before it is destroyed.
  std::vector<std::jthread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&] {
      for (int round = 0; round < kRounds; ++round) {
        // Another thread may shut the firewall down in between, so the answer is not checked.
        if (firewall.Initialize()) firewall.QueryAuthorized("on.exe");
        firewall.Shutdown();
      }
    });
  }
}

}  // namespace
}  // namespace base
