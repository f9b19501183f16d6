// What a peer whose offer was accepted cannot do to the receiver's disk, nor another user of the
// receiver's machine.

#include <unistd.h>

#include "tests/lab/transfer/transfers.h"

namespace lab {
namespace {

using testing::_;
using testing::ElementsAre;

void GiveTo(const fs::path& path, uid_t user, fs::perms rights) {
  CheckSystem(lchown(path.c_str(), user, static_cast<gid_t>(-1)) == 0, "chown " + path.string());
  fs::permissions(path, rights);
}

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

// Or a file of their own, that anybody may write, to read what arrives or to change it.
TEST_F(TransferTest, AResumeTakesNoFileOfAnotherUser) {
  const std::optional<uid_t> other = OtherUser();
  if (!other) GTEST_SKIP() << "only a lab that root started has another user";
  PeerPair pair(Route::kDirect);
  WriteFile(outbox_ / "a", "ORIGINALXY");
  const fs::path theirs = inbox_ / "part";
  WriteFile(theirs, "ORIGINAL");
  GiveTo(theirs, *other, static_cast<fs::perms>(0666));
  const Transfer transfer(pair.alice, pair.bob, outbox_ / "a");
  pair.bob.Do({"accept", transfer.key, inbox_ / "a", theirs, ""});

  EXPECT_THAT(transfer.EndOf(pair.bob), ElementsAre("failure", "file", _));
  EXPECT_EQ(ReadFile(theirs), "ORIGINAL");
  EXPECT_FALSE(fs::exists(inbox_ / "a"));
}

}  // namespace
}  // namespace lab
