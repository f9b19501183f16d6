// Remote desktop between two processes, through the public interface and the stand-in companions.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <thread>

#include "tests/lab/desktop_side.h"
#include "tests/lab/peer_pair.h"
#include "vorkatel/desktop.h"

namespace lab {
namespace {

using testing::_;
using testing::ElementsAre;
using testing::Not;

// More than all the buffers on the way.
const std::string kMuch = "20000000";
const std::string kSome = "1000000";
const std::string kEndless = "1000000000000";

std::ptrdiff_t Descriptors(Peer& peer) {
  const std::string folder = "/proc/" + std::to_string(peer.process().id()) + "/fd";
  return std::distance(std::filesystem::directory_iterator(folder), {});
}

// Alice shares her screen, and Bob views it.
struct Desktops : PeerPair {
  explicit Desktops(Route route = Route::kDirect) : PeerPair(route) {}

  void ExpectBytesFlow(const std::string& size, const std::string& bobs_rest_ms = "0") {
    alice.Do({"desktop-exchange", size, size});
    bob.Do({"desktop-exchange", size, size, bobs_rest_ms});
    EXPECT_THAT(alice.Await({"desktop-exchanged"}), ElementsAre(size, size, _));
    EXPECT_THAT(bob.Await({"desktop-exchanged"}), ElementsAre(size, size, _));
  }
  void ExpectDescriptorsReturn(Peer& peer, int still_open = 0) {
    const auto expected = (&peer == &alice ? alice_descriptors : bob_descriptors) + still_open;
    EXPECT_TRUE(WaitFor([&] { return Descriptors(peer) == expected; }))
        << peer.jid() << " has " << Descriptors(peer) << " in place of " << expected;
  }

  DesktopSide server{alice, "server"};
  DesktopSide viewer{bob, "viewer"};
  const std::ptrdiff_t alice_descriptors = Descriptors(alice);
  const std::ptrdiff_t bob_descriptors = Descriptors(bob);
};

TEST(Desktop, EitherSideAsksAndCancels) {
  Desktops d;
  for (const auto& [asker, asked] :
       {std::pair(&d.server, &d.viewer), std::pair(&d.viewer, &d.server)}) {
    const std::string key = asker->Connect(*asked);
    d.ExpectBytesFlow(kMuch, /*bobs_rest_ms=*/asker == &d.server ? "0" : "5");

    asker->Do("info", {key, "<hello & goodbye>"});
    EXPECT_EQ(asked->Await(key, VNCHostEvent::kInfo), "<hello & goodbye>");
    asker->Do("cancel", {key, "terminate", "enough"});
    EXPECT_EQ(asked->Await(key, VNCHostEvent::kCancelled), "enough");
    asked->Do("cancel", {key, "terminate"});

    for (Peer* peer : {&d.alice, &d.bob}) {
      peer->Do({"desktop-exchange", "0", "1"});
      EXPECT_THAT(peer->Await({"desktop-exchanged"}), ElementsAre("0", "0", _));
      peer->Do({"desktop-close"});
      d.ExpectDescriptorsReturn(*peer);
    }
  }
}

TEST(Desktop, ManagersToldTheBareAccountReachThePeer) {
  PeerPair pair(Route::kDirect);
  const auto bare = [](const Peer& peer) { return peer.jid().substr(0, peer.jid().find('/')); };
  std::string shouting = bare(pair.bob);
  std::transform(shouting.begin(), shouting.begin() + shouting.find('@'), shouting.begin(),
                 [](char c) { return static_cast<char>(std::toupper(c)); });
  DesktopSide server(pair.alice, "server", bare(pair.alice));
  DesktopSide viewer(pair.bob, "viewer", shouting);
  for (const auto& [asker, asked] : {std::pair(&server, &viewer), std::pair(&viewer, &server)}) {
    const std::string key = asker->Connect(*asked);
    // The key is the session's id and its initiator.
    EXPECT_EQ(key.substr(key.find(':') + 1), asker->peer().jid());
    pair.alice.Do({"desktop-exchange", kSome, kSome});
    pair.bob.Do({"desktop-exchange", kSome, kSome});
    EXPECT_THAT(pair.alice.Await({"desktop-exchanged"}), ElementsAre(kSome, kSome, _));
    EXPECT_THAT(pair.bob.Await({"desktop-exchanged"}), ElementsAre(kSome, kSome, _));
    asker->Do("cancel", {key, "terminate", "enough"});
    EXPECT_EQ(asked->Await(key, VNCHostEvent::kCancelled), "enough");
    asked->Do("cancel", {key, "terminate"});
  }
}

TEST(Desktop, RequestThatIsRejectedOrWithdrawnLeavesNoSocket) {
  Desktops d;
  std::string key = d.viewer.Ask(d.server);
  d.server.Do("cancel", {key, "reject", "busy"});
  EXPECT_EQ(d.viewer.Await(key, VNCHostEvent::kRejected), "busy");
  d.viewer.Do("cancel", {key, "reject"});

  key = d.server.Ask(d.viewer);
  d.server.Do("cancel", {key, "reject", "sorry"});
  EXPECT_EQ(d.viewer.Await(key, VNCHostEvent::kCancelled), "sorry");
  EXPECT_EQ(d.viewer.Do("accept", {key}), "refused");
  d.ExpectDescriptorsReturn(d.alice);
  d.ExpectDescriptorsReturn(d.bob);
}

TEST(Desktop, CompanionThatWritesAndClosesIsReadToTheEndOverALossyLink) {
  Desktops d(Route::kStun);
  const std::string key = d.server.Connect(d.viewer);
  d.bob_host.Lose(0.02);
  d.alice.Do({"desktop-exchange", kSome, "0"});
  d.bob.Do({"desktop-exchange", "0", kEndless, "20"});
  d.alice.Do({"desktop-close"});

  EXPECT_THAT(d.bob.Await({"desktop-exchanged"}), ElementsAre("0", kSome, _));
  d.server.Await(key, VNCHostEvent::kEnded);
  d.viewer.Await(key, VNCHostEvent::kCancelled);
  d.ExpectDescriptorsReturn(d.alice);
  d.ExpectDescriptorsReturn(d.bob, /*still_open=*/1);
}

TEST(Desktop, ExternalServerIsOnlyForTheSideThatShares) {
  Desktops d;
  d.alice.Do({"desktop-external"});
  d.bob.Do({"desktop-external"});
  for (const auto& [asker, asked] :
       {std::pair(&d.server, &d.viewer), std::pair(&d.viewer, &d.server)}) {
    const std::string key = asker->Connect(*asked);
    // The viewer is started only with a socket of its own.
    d.viewer.Await(key, VNCHostEvent::kWindowWanted);
    d.ExpectBytesFlow(kSome);
    d.alice.Do({"desktop-close"});
    d.server.Await(key, VNCHostEvent::kEnded);
    d.viewer.Await(key, VNCHostEvent::kCancelled);
    d.viewer.Do("cancel", {key, "terminate"});
  }
  d.ExpectDescriptorsReturn(d.alice, /*still_open=*/1);
}

TEST(Desktop, BytesFlowByRelay) {
  Desktops d(Route::kRelay);
  d.viewer.Connect(d.server);
  d.ExpectBytesFlow(kSome);
  EXPECT_GT(d.relay->relayed_bytes(), std::stoull(kSome));
}

TEST(Desktop, TunnelThatFindsNoPathTimesOut) {
  Desktops d;
  d.alice.Do({"desktop-external"});
  d.alice_host.BlockAllButTcpPort(d.prosody.port());
  const std::string key = d.viewer.Ask(d.server);
  d.server.Do("accept", {key});
  d.server.Await(key, VNCHostEvent::kEnded);
  d.viewer.Await(key, VNCHostEvent::kCancelled);
  d.ExpectDescriptorsReturn(d.alice, /*still_open=*/1);
  d.ExpectDescriptorsReturn(d.bob);
}

// Behind a closed window the silence is noticed within seconds. An idle session takes three
// minutes, which the simulation covers.
TEST(Desktop, KilledPeerEndsTheSession) {
  Desktops d;
  const std::string key = d.server.Connect(d.viewer);
  d.alice.Do({"desktop-exchange", kEndless, "0"});
  d.bob.Do({"desktop-exchange", "0", kMuch, "5"});
  d.bob.Await({"desktop-exchanged"});
  // Lets the window close. If it has not, the test only takes longer.
  std::this_thread::sleep_for(std::chrono::seconds(3));
  d.bob.process().Kill();

  d.alice.Await({"desktop", "server", key, std::to_string(VNCHostEvent::kEnded)},
                std::chrono::seconds(240));
  d.alice.Await({"desktop-exchanged"});
  d.alice.Do({"desktop-close"});
  d.ExpectDescriptorsReturn(d.alice);
}

TEST(Desktop, LogOutAmidTrafficEndsTheSessionAndTheNextLogInWorks) {
  Desktops d;
  const std::string key = d.server.Connect(d.viewer);
  d.alice.Do({"desktop-exchange", kEndless, kEndless});
  d.bob.Do({"desktop-exchange", kEndless, kEndless});
  d.alice.LogOut();
  d.viewer.Await(key, VNCHostEvent::kCancelled);
  EXPECT_THAT(d.alice.Await({"desktop-exchanged"}), ElementsAre(Not(kEndless), _, _));
  d.bob.Await({"desktop-exchanged"});
  EXPECT_EQ(d.server.Do("request", {d.bob.jid()}), "refused");
  d.server.Do("uninit");
  d.viewer.Do("cancel", {key, "terminate"});

  d.alice.LogIn();
  DesktopSide(d.alice, "server").Connect(d.viewer);
  d.ExpectBytesFlow(kSome);
}

}  // namespace
}  // namespace lab
