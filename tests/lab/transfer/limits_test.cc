// What a peer whose offer was accepted cannot do to the receiver's disk.

#include "tests/lab/transfer/transfers.h"

namespace lab {
namespace {

using testing::_;
using testing::ElementsAre;

// The sender's folder grows after the offer, as a hostile sender's would.
TEST_F(TransferTest, AFolderTakesNoMoreThanItsOfferedSize) {
  PeerPair pair(Route::kDirect);
  MakeFile(outbox_ / "d" / "small", 1);
  const Transfer transfer(pair.alice, pair.bob, outbox_ / "d");
  MakeFile(outbox_ / "d" / "grown", 64 * kMebibyte);
  pair.bob.Do({"accept", transfer.key, inbox_ / "d", "", ""});

  EXPECT_THAT(transfer.EndOf(pair.bob), ElementsAre("failure", "transfer", _));
  EXPECT_THAT(transfer.EndOf(pair.alice), ElementsAre("remote-cancel", "none", _));
  EXPECT_LE(TotalSize(inbox_), 1u);
}

// Whoever could write into the receiver's folder could have put a link at the path to resume.
TEST_F(TransferTest, AResumeFollowsNoLinkAtItsPath) {
  PeerPair pair(Route::kDirect);
  WriteFile(outbox_ / "a", "ORIGINALXY");
  const fs::path victim = NewFolder("elsewhere") / "victim";
  WriteFile(victim, "ORIGINAL");
  fs::create_symlink(victim, inbox_ / "part");
  const Transfer transfer(pair.alice, pair.bob, outbox_ / "a");
  pair.bob.Do({"accept", transfer.key, inbox_ / "a", inbox_ / "part", ""});

  EXPECT_THAT(transfer.EndOf(pair.bob), ElementsAre("failure", "file", _));
  EXPECT_EQ(ReadFile(victim), "ORIGINAL");
  EXPECT_TRUE(fs::is_symlink(inbox_ / "part"));
}

}  // namespace
}  // namespace lab
