// What anybody who can reach the receiver's account may leave waiting for its host.

#include <vector>

#include "tests/lab/desktop_side.h"
#include "tests/lab/transfer/transfers.h"
#include "vorkatel/desktop.h"

namespace lab {
namespace {

using testing::ElementsAre;

constexpr int kWaitingPerAccount = 8;

// Carol is not on Bob's roster, and floods him with offers that he never answers.
TEST_F(TransferTest, AStrangersOffersWaitOnlyAFewAtATime) {
  PeerPair pair(Route::kDirect);
  Peer carol(pair.alice_host, "carol", pair.prosody.port(), {pair.ServerEntry()});
  carol.LogIn();
  const fs::path item = MakeFile(outbox_ / "tiny", 1);
  const auto offer = [&](Peer& sender) { return sender.Do({"send", pair.bob.jid(), item}); };

  std::vector<std::string> waiting;
  for (int count = 0; count < kWaitingPerAccount; ++count) {
    waiting.push_back(offer(carol));
    pair.bob.Await({"offer", waiting.back()});
  }
  std::vector<std::string> turned_away;
  for (int count = 0; count < 3; ++count) {
    turned_away.push_back(offer(carol));
    EXPECT_THAT(carol.Await({"ended", turned_away.back()}),
                ElementsAre("remote-cancel", "none", ""));
  }
  // Her desktop requests count with her offers.
  DesktopSide asker(carol, "viewer");
  const DesktopSide asked(pair.bob, "server");
  const std::string request = asker.Do("request", {pair.bob.jid()});
  asker.Await(request, VNCHostEvent::kCancelled);

  // Alice is heard all the same, and an answer to Carol makes room for another of hers.
  const Transfer from_alice(pair.alice, pair.bob, item);
  pair.bob.Do({"decline", waiting.front()});
  EXPECT_THAT(carol.Await({"ended", waiting.front()}), ElementsAre("remote-cancel", "none", ""));
  pair.bob.Await({"offer", offer(carol)});

  for (const std::string& key : turned_away) {
    EXPECT_EQ(pair.bob.Take({"offer", key}), std::nullopt);
    EXPECT_EQ(pair.bob.Take({"ended", key}), std::nullopt);
  }
  EXPECT_EQ(pair.bob.Take({"desktop", "server", request}), std::nullopt);
}

}  // namespace
}  // namespace lab
