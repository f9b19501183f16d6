// A lab that quietly lacked a fault would let the tests that rely on it pass for nothing.

#include "tests/lab/lab.h"

#include <gmock/gmock.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "tests/lab/heap.h"
#include "tests/lab/network.h"
#include "tests/lab/prosody.h"
#include "tests/lab/servers.h"
#include "tests/lab/sockets.h"
#include "tests/lab/stream_server.h"

namespace lab {
namespace {

// How long a packet that must not arrive is waited for.
constexpr Duration kSilence(100);

UdpSocket SocketOn(const Node& node, uint16_t port) {
  const Visit visit = node.Enter();
  return UdpSocket(port);
}

// Where `to`, which is at `address`, sees a packet of `from` coming from.
Endpoint Trace(const UdpSocket& from, const UdpSocket& to, const Endpoint& address) {
  from.Send(address, "trace");
  return to.Receive().value().from;
}

TEST(Lab, ProcessExchangesLinesAndEnds) {
  Process process({"sh", "-c", "read word; echo noise; echo got $word; cat; exit 3"});
  EXPECT_EQ(process.ReadLine(Duration(0)), std::nullopt);
  process.WriteLine("this");
  EXPECT_EQ(process.AwaitLine("got "), "this");
  process.WriteLine("last");
  EXPECT_EQ(process.Finish(), 3);
  EXPECT_EQ(process.ReadLine(), "last");
  EXPECT_EQ(process.ReadLine(), std::nullopt);
  EXPECT_THAT(CollectLogs(), testing::HasSubstr("noise"));
}

// Threads make folders while others remove theirs, as shell commands do when they end.
TEST(Lab, NewFoldersAreMadeWhileOthersComeAndGo) {
  constexpr int kThreads = 4;
  constexpr int kFolders = 2000;
  std::atomic<int> failures = 0;
  std::vector<std::jthread> threads;
  for (int thread = 0; thread < kThreads; ++thread) {
    threads.emplace_back([&] {
      for (int i = 0; i < kFolders; ++i) {
        try {
          std::filesystem::remove_all(NewFolder("busy/folder"));
        } catch (const std::exception& error) {
          ADD_FAILURE() << error.what();
          if (++failures > 3) return;
        }
      }
    });
  }
}

// The soak tests take what a round leaves on the heap for a leak, so a block that was freed must
// not seem kept, not even when threads end as it is freed.
TEST(Lab, HeapCountKeepsNoBlockThatWasFreedWhileThreadsEnded) {
  constexpr int kThreads = 8;
  constexpr int kBlocks = 20'000;
  // A remote-desktop pipe's size, above the largest of the allocator's classes of sizes.
  constexpr int64_t kBlockSize = 131'784;
  static std::atomic<char*> escaped;  // So that no allocation is left out.
  const int64_t before = HeapInUse();
  {
    const std::unique_ptr<char[]> kept(new char[kBlockSize]);
    escaped = kept.get();
    EXPECT_GE(HeapInUse() - before, kBlockSize);
  }
  std::atomic<int> finished = 0;
  {
    std::vector<std::jthread> freeing;
    for (int thread = 0; thread < kThreads; ++thread) {
      freeing.emplace_back([&] {
        for (int i = 0; i < kBlocks; ++i) {
          const std::unique_ptr<char[]> block(new char[kBlockSize]);
          escaped = block.get();
        }
        ++finished;
      });
    }
    while (finished < kThreads) {
      std::vector<std::jthread> ending(kThreads);
      for (auto& thread : ending) thread = std::jthread([] { escaped = nullptr; });
    }
  }
  EXPECT_LT(std::abs(HeapInUse() - before), kBlockSize / 2);
}

TEST(Lab, SmallDiskFills) {
  const SmallDisk disk(65536);
  WriteFile(disk.path() / "fits", std::string(60000, 'x'));
  EXPECT_THROW(WriteFile(disk.path() / "does not", std::string(60000, 'x')), Error);
}

TEST(Lab, PortPreservingRoutersLetInOnlyAnswersAndCanBePunched) {
  Router left(Nat::kPortPreserving), right(Nat::kPortPreserving);
  const Host alice(left), bob(right);
  const UdpSocket a = SocketOn(alice, 4000), b = SocketOn(bob, 5000);

  a.Send({right.ip(), 5000}, "unsolicited");
  a.Send({bob.ip(), 5000}, "unroutable");
  EXPECT_FALSE(b.Receive(kSilence));
  EXPECT_EQ(Trace(b, a, {left.ip(), 4000}), (Endpoint{right.ip(), 5000}));
  EXPECT_EQ(Trace(a, b, {right.ip(), 5000}), (Endpoint{left.ip(), 4000}));
}

TEST(Lab, RandomRouterMapsEachDestinationAnew) {
  Router router(Nat::kFullyRandom);
  const Host alice(router), neighbour(router);
  const UdpSocket a = SocketOn(alice, 4000);
  std::set<uint16_t> ports;
  for (const uint16_t port : {NewPort(), NewPort(), NewPort()}) {
    ports.insert(Trace(a, UdpSocket(port), {kServerIp, port}).port);
  }
  EXPECT_GT(ports.size(), 1u);
  EXPECT_EQ(Trace(a, SocketOn(neighbour, 1), {neighbour.ip(), 1}), (Endpoint{alice.ip(), 4000}));
}

TEST(Lab, FaultsDropWhatTheyNameUntilRestored) {
  const StreamServer allowed, other;
  const Endpoint udp = {kServerIp, NewPort()};
  const UdpSocket server(udp.port);
  Host host;
  const Visit visit = host.Enter();
  const UdpSocket client(4000);

  const struct {
    std::function<void()> apply;
    bool reaches_allowed, reaches_other;
  } kFaults[] = {
      {[&] { host.Cut(); }, false, false},
      {[&] { host.BlockAddress(kServerIp); }, false, false},
      {[&] { host.BlockUdp(); }, true, true},
      {[&] { host.BlockAllButTcpPort(allowed.port()); }, true, false},
  };
  for (const auto& fault : kFaults) {
    fault.apply();
    client.Send(udp, "out");
    server.Send({host.ip(), 4000}, "in");
    EXPECT_FALSE(server.Receive(kSilence));
    EXPECT_FALSE(client.Receive(Duration(0)));
    for (const auto& [port, reaches] : {std::pair(allowed.port(), fault.reaches_allowed),
                                        std::pair(other.port(), fault.reaches_other)}) {
      EXPECT_EQ(CanConnect({kServerIp, port}, reaches ? kPatience : kSilence), reaches);
    }
    host.Restore();
    EXPECT_EQ(Trace(client, server, udp).ip, host.ip());
  }
}

TEST(Lab, LossyAndShapedCablesLetOnlyPartOfABurstThrough) {
  constexpr int kBurst = 60;
  for (const bool shaped : {false, true}) {
    const Endpoint udp = {kServerIp, NewPort()};
    const UdpSocket server(udp.port);
    Host host;
    const UdpSocket client = SocketOn(host, 0);
    Trace(client, server, udp);
    shaped ? host.Shape(8) : host.Lose(0.5);

    for (int i = 0; i < kBurst; ++i) client.Send(udp, std::string(1000, 'x'));
    int arrived = 0;
    while (server.Receive(arrived == 0 ? kPatience : kSilence)) ++arrived;
    EXPECT_THAT(arrived, testing::AllOf(testing::Gt(0), testing::Lt(kBurst)));
  }
}

TEST(Lab, StunServerTellsAHostItsPublicAddress) {
  using std::string_literals::operator""s;
  const StunServer stun;
  Router router(Nat::kPortPreserving);
  const Host host(router);
  const UdpSocket socket = SocketOn(host, 0x1234);
  socket.Send({kServerIp, stun.port()}, "\0\1\0\0sixteen byte id."s);
  EXPECT_THAT(socket.Receive().value().bytes, testing::HasSubstr("\0\1\x12\x34\xcb\0\x71"s));
}

// Logs in with OpenSSL's client, so that the room is proven apart from our own.
std::optional<std::string> FetchAlicesRoster() {
  Process client({"sh", "-c",
                  "openssl s_client -quiet -verify_return_error -verify_hostname lab.example "
                  "-starttls xmpp -connect lab.example:5222 | stdbuf -o0 tr '>' '\\n'"});
  const std::string header =
      "<stream:stream xmlns='jabber:client' xmlns:stream='http://etherx.jabber.org/streams' "
      "to='lab.example' version='1.0'>";
  client.WriteLine(header +
                   "<auth xmlns='urn:ietf:params:xml:ns:xmpp-sasl' mechanism='PLAIN'>"
                   "AGFsaWNlAGFsaWNlLXBhc3N3b3Jk</auth>");
  if (!client.AwaitLine("<success")) return std::nullopt;
  client.WriteLine(header +
                   "<iq type='set' id='1'><bind xmlns='urn:ietf:params:xml:ns:xmpp-bind'/></iq>"
                   "<iq type='get' id='2'><query xmlns='jabber:iq:roster'/></iq>");
  return client.AwaitLine("<item ");
}

TEST(Lab, ProsodyKnowsItsAccountsAlsoAfterARestart) {
  Prosody prosody({.friends = {{"alice", "bob"}}});
  EXPECT_THAT(FetchAlicesRoster(), testing::Optional(testing::HasSubstr(Prosody::Jid("bob"))));
  prosody.Kill();
  EXPECT_FALSE(CanConnect({kServerIp, prosody.port()}));
  prosody.Restart();
  EXPECT_THAT(FetchAlicesRoster(), testing::Optional(testing::HasSubstr("'both'")));
}

}  // namespace
}  // namespace lab
