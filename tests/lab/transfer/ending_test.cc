// Transfers that do not reach their end, and what becomes of them.

#include <list>
#include <set>

#include "tests/lab/transfer/hurry.h"
#include "tests/lab/transfer/transfers.h"

namespace lab {
namespace {

using testing::_;
using testing::ElementsAre;

// Breaks off transfers between Alice and Bob at chosen points, then checks which ending either
// side reports and what is left on disk. An ending is three words: its kind, its reason and a
// text. So that a transfer cannot finish first, tests put a nearly endless file on a slow cable,
// or let a byte quota stall the stream. Tests that resume hand the partial path of a first
// transfer to the Accept of a second, then compare hashes.
enum class Side { kSender, kReceiver };

Peer& PeerOn(Side side, const Transfer& transfer) {
  return side == Side::kSender ? transfer.sender : transfer.receiver;
}

Peer& PeerOpposite(Side side, const Transfer& transfer) {
  return side == Side::kSender ? transfer.receiver : transfer.sender;
}

// Whatever either had sent before has arrived by then.
void ExchangeMessages(PeerPair& pair) {
  // One message each way, because a message only pushes ahead of it what its own sender sent
  // earlier. Tests call this before they check with Take that something did not happen.
  pair.alice.Do({"say", pair.bob.jid(), "still there?"});
  pair.bob.Await({"message", pair.alice.jid()});
  pair.bob.Do({"say", pair.alice.jid(), "yes"});
  pair.alice.Await({"message", pair.bob.jid()});
}

// Holds transfers still after so many bytes, headers included: an item of that size stays short of
// its end. Pings and stanzas pass, so no other path is tried.
void StallAfter(Host& host, uint64_t bytes) {
  // Only datagrams longer than 1000 bytes count towards the quota, and they alone are held once it
  // is used up.
  host.Block("ip protocol udp meta length > 1000 quota over " + std::to_string(bytes) + " bytes");
}

// All that has come down the cable of the peer's host.
uint64_t ReceivedBytes(Peer& peer) {
  // This file shows the network of the process named in its path, so the peer must be running, and
  // the numbers are those of its host, not of the test's.
  const std::string table = ReadFile("/proc/" + std::to_string(peer.process().id()) + "/net/dev");
  constexpr std::string_view kLabel = "eth0:";
  // Received bytes are the first number after the label; stoull skips the blanks before it and
  // stops at the one behind.
  return std::stoull(table.substr(table.find(kLabel) + kLabel.size()));
}

class EndingTest : public TransferTest {
 protected:
  // No test lasts long enough to send it over a slow cable. It takes no room.
  fs::path MakeEndlessFile() const {
    const fs::path path = MakeFile(outbox_ / "endless", 0);
    fs::resize_file(path, 4000 * kMebibyte);
    return path;
  }

  static constexpr int kSlowCable = 10'000;
};

TEST_F(EndingTest, DeclineAndCancelReachTheOtherSideWithTheirNotes) {
  // The side is the one that gives the command. Rows not under way end while the offer is still
  // unanswered. A null note leaves the word out of the command, and the other side must then
  // report an empty text. The note with angle brackets and Chinese must arrive unchanged.
  const struct {
    Side side;
    bool under_way;
    const char* command;
    const char* note;
  } kCases[] = {
      {Side::kReceiver, false, "decline", nullptr},
      {Side::kReceiver, false, "decline", "no, <thanks> 谢谢"},
      {Side::kReceiver, false, "cancel", nullptr},
      {Side::kReceiver, false, "cancel", "not now"},
      {Side::kSender, false, "cancel", nullptr},
      {Side::kSender, false, "cancel", "wrong file"},
      {Side::kReceiver, true, "cancel", nullptr},
      {Side::kReceiver, true, "cancel", "too slow"},
      {Side::kSender, true, "cancel", nullptr},
      {Side::kSender, true, "cancel", "must go"},
      {Side::kSender, true, "stop", "enough"},
  };
  PeerPair pair(Route::kDirect);
  pair.bob_host.Shape(kSlowCable);
  const fs::path item = MakeEndlessFile();

  // Side by side, because each takes a while to find its path.
  std::list<Transfer> transfers;
  for (const auto& row : kCases) {
    // The six rows that are never accepted stay open together, and each later one is accepted
    // before the next offer, so at most seven wait at once. In offers_test.cc a stranger's ninth
    // waiting offer is turned away.
    transfers.emplace_back(pair.alice, pair.bob, item, "the offer's note");
    if (row.under_way) transfers.back().Accept(inbox_, {}, "the answer's note");
  }
  for (const auto& row : kCases) {
    SCOPED_TRACE(testing::Message() << "case " << &row - kCases);
    // The front belongs to this row because the list was filled in the order of the rows and each
    // pass removes one.
    const Transfer& transfer = transfers.front();
    // Once a byte has arrived there is a partial file, which the check of transfer.partial below
    // relies on.
    if (row.under_way) transfer.AwaitBytes(1);
    Words command = {row.command, transfer.key};
    if (row.note) command.push_back(row.note);
    PeerOn(row.side, transfer).Do(command);

    EXPECT_THAT(transfer.EndOf(PeerOn(row.side, transfer)), ElementsAre("local-cancel", "none", _));
    EXPECT_THAT(transfer.EndOf(PeerOpposite(row.side, transfer)),
                ElementsAre("remote-cancel", "none", row.note ? row.note : ""));
    // A cancelled transfer keeps its partial file, and an offer that was never accepted has made
    // none.
    EXPECT_EQ(fs::exists(transfer.partial), row.under_way);
    transfers.pop_front();
  }

  // A second ending for one of these transfers would have arrived after this, so the empty Takes
  // show that each side reported just one.
  ExchangeMessages(pair);
  EXPECT_FALSE(fs::exists(inbox_ / item.filename()));
  EXPECT_EQ(pair.alice.Take({"ended"}), std::nullopt);
  EXPECT_EQ(pair.bob.Take({"ended"}), std::nullopt);
}

TEST_F(EndingTest, AnOfferThatNobodyAnswersIsCancelledAfterThreeMinutes) {
  HurriedPair pair;
  const fs::path item = MakeFile(outbox_ / "unwanted", 1);
  // Time passes for Alice alone, who has made one offer and received the other.
  const Transfer transfers[] = {{pair.alice, pair.bob, item}, {pair.bob, pair.alice, item}};
  // Both offers must have arrived before the clock moves, or the wait would not be counted from
  // its start.
  ExchangeMessages(pair);

  // Thirty steps of four seconds. The minute that is left absorbs the real time the test takes;
  // the fifteen steps further down bring the total to 180.
  Hurry(pair.alice, 120);
  ExchangeMessages(pair);
  EXPECT_EQ(pair.alice.Take({"ended"}), std::nullopt);

  Hurry(pair.alice, 60);
  for (const Transfer& transfer : transfers) {
    // Bob's clock has not moved, so both endings come from Alice: she withdraws her own offer and
    // turns down his.
    EXPECT_THAT(pair.alice.Await({"ended", transfer.key}), ElementsAre("local-cancel", "none", ""));
    EXPECT_THAT(pair.bob.Await({"ended", transfer.key}), ElementsAre("remote-cancel", "none", ""));
  }
}

TEST_F(EndingTest, AFullDiskFailsTheReceiverAndNeverLooksCompleteToTheSender) {
  constexpr uint64_t kRoom = kMebibyte / 2;
  PeerPair pair(Route::kDirect);
  Transfer transfers[] = {
      {pair.alice, pair.bob, MakeFile(outbox_ / "far too large", 8 * kRoom)},
      // The sender has served all of this one by the time that the disk is full.
      {pair.alice, pair.bob, MakeFile(outbox_ / "one byte too large", kRoom + 1)},
      {pair.alice, pair.bob, MakeNestedFolder(outbox_ / "folder")},
  };
  // Each transfer has a disk to itself, so that none uses up another's room, and the list keeps
  // the disks until the checks are done.
  std::list<SmallDisk> disks;
  for (Transfer& transfer : transfers) transfer.Accept(disks.emplace_back(kRoom).path());

  for (const Transfer& transfer : transfers) {
    SCOPED_TRACE(transfer.item);
    EXPECT_THAT(transfer.EndOf(pair.bob), ElementsAre("failure", "disk-full", ""));
    // The sender learns that the receiver gave up, but not that its disk was full.
    EXPECT_THAT(transfer.EndOf(pair.alice), ElementsAre("remote-cancel", "none", ""));
    EXPECT_FALSE(fs::exists(transfer.saved));
  }
}

TEST_F(EndingTest, ALogOutOrALostServerEndsTransfersAndTheNextLogInStartsAfresh) {
  PeerPair pair(Route::kDirect);
  pair.bob_host.Shape(kSlowCable);
  const fs::path item = MakeEndlessFile();

  Transfer left(pair.alice, pair.bob, item);
  left.Accept(inbox_);
  left.AwaitBytes(1);
  pair.alice.LogOut();
  EXPECT_THAT(left.EndOf(pair.alice), ElementsAre("local-cancel", "none", _));
  EXPECT_THAT(left.EndOf(pair.bob), ElementsAre("remote-cancel", "none", _));
  EXPECT_EQ(pair.alice.Do({"send", pair.bob.jid(), item}), "refused");
  pair.alice.LogIn();

  Transfer lost(pair.alice, pair.bob, item);
  lost.Accept(inbox_);
  lost.AwaitBytes(1);
  pair.prosody.Kill();
  pair.prosody.Restart();
  for (Peer* peer : {&pair.alice, &pair.bob}) {
    // With the server gone neither side can hear from the other, so both end the transfer
    // themselves, unlike after the log-out above.
    EXPECT_THAT(lost.EndOf(*peer), ElementsAre("local-cancel", "none", _));
    peer->LogOut();
    peer->LogIn();
  }

  // Small enough to get through the slow cable, it shows that the earlier endings left nothing in
  // the way.
  Transfer fresh(pair.alice, pair.bob, MakeFile(outbox_ / "small", 1000));
  fresh.Accept(inbox_);
  fresh.ExpectWhole();
}

TEST_F(EndingTest, AHostThatQuitsHalfWayEndsCleanlyAndTellsItsPeer) {
  PeerPair pair(Route::kDirect);
  pair.bob_host.Shape(kSlowCable);
  const fs::path item = MakeEndlessFile();
  // One transfer each way, so that Alice quits as a sender and as a receiver at once.
  Transfer transfers[] = {{pair.alice, pair.bob, item}, {pair.bob, pair.alice, item}};
  for (Transfer& transfer : transfers) transfer.Accept(inbox_);
  for (const Transfer& transfer : transfers) transfer.AwaitBytes(1);

  // Finish gives the exit status. Alice's process is gone afterwards, so only Bob is asked about
  // the endings.
  EXPECT_EQ(pair.alice.process().Finish(), 0);
  for (const Transfer& transfer : transfers) {
    EXPECT_THAT(transfer.EndOf(pair.bob), ElementsAre("remote-cancel", "none", _));
  }
}

struct Death {
  // Becomes the last part of the test's name, where GoogleTest takes only letters, digits and
  // underscores.
  const char* name;
  Side victim;
  bool folder;
};

constexpr Death kDeaths[] = {
    {"SenderOfAFile", Side::kSender, false},
    {"ReceiverOfAFile", Side::kReceiver, false},
    {"SenderOfAFolder", Side::kSender, true},
    {"ReceiverOfAFolder", Side::kReceiver, true},
};

class KilledPeerTest : public TransferTest, public testing::WithParamInterface<Death> {
 protected:
  static constexpr uint64_t kSize = 16 * kMebibyte;

  fs::path MakeItem() const {
    const fs::path item = outbox_ / "item";
    if (!GetParam().folder) return MakeFile(item, kSize);
    for (const char* name : {"one", "два/三"}) MakeFile(item / name, kSize / 2);
    return item;
  }
};

TEST_P(KilledPeerTest, IsGivenUpAndTheNextAttemptMovesOnlyWhatIsMissing) {
  HurriedPair pair;
  // Set before the offer, so that the quota counts the stream from its first byte.
  StallAfter(pair.bob_host, kSize);
  Transfer first(pair.alice, pair.bob, MakeItem());
  first.Accept(inbox_);
  // 12 of 16 MiB. A folder's two files have 8 MiB each, so whichever comes first, both hold at
  // least 4 MiB by now. Sending either again from its start would cost at least that much, which
  // is the margin allowed at the end.
  first.AwaitBytes(kSize * 3 / 4);
  Peer& victim = PeerOn(GetParam().victim, first);
  Peer& survivor = PeerOpposite(GetParam().victim, first);

  victim.process().Kill();
  std::optional<Words> end;
  // Each round puts the survivor's clock 20 seconds forward and looks once for the ending, so the
  // test need not know how long a peer waits before it gives up.
  ASSERT_TRUE(WaitFor([&] {
    Hurry(survivor, 20);
    return (end = survivor.Take({"ended", first.key})).has_value();
  }));
  EXPECT_THAT(*end, ElementsAre("remote-cancel", "no-path", _));
  EXPECT_FALSE(fs::exists(first.saved));

  pair.bob_host.Restore();
  victim.Restart();
  victim.LogIn();
  // Measured before the second transfer, which goes on writing to the same partial item.
  const uint64_t missing = kSize - TotalSize(first.partial);
  // Read after the restart, since the path goes through the process id. Only the difference
  // counts, so the first attempt's bytes stay out.
  const uint64_t received_before = ReceivedBytes(pair.bob);
  Transfer second(pair.alice, pair.bob, first.item);
  second.Accept(inbox_, first.partial);
  second.ExpectWhole();

  EXPECT_EQ(Hashes(inbox_), Hashes(outbox_));
  // The margin is for headers and repeats. Each of the files held at least as much.
  EXPECT_LT(ReceivedBytes(pair.bob) - received_before, missing + kSize / 4);
}

INSTANTIATE_TEST_SUITE_P(, KilledPeerTest, testing::ValuesIn(kDeaths),
                         [](const auto& row) { return row.param.name; });

// A listing has no room for a size of nine digits, so that file has to come again from its start.
TEST_F(EndingTest, AFolderCutOffDeepInsideAHugeFileStillEndsUpIdentical) {
  constexpr uint64_t kNineDigits = 100'000'000;
  constexpr uint64_t kSize = 120'000'000;
  const fs::path item = MakeNestedFolder(outbox_ / "folder");
  // Taken before the huge file joins the folder, so it covers the small ones alone.
  const uint64_t small_files = TotalSize(item);
  MakeFile(item / "照片" / "huge", kSize);
  PeerPair pair(Route::kDirect);
  StallAfter(pair.bob_host, kSize);

  Transfer first(pair.alice, pair.bob, item);
  first.Accept(inbox_);
  // Even if all the small files came first, 100,000,001 bytes of the huge one have arrived, a size
  // of nine digits. The quota of 120,000,000 leaves room for that.
  first.AwaitBytes(small_files + kNineDigits + 1);
  pair.bob.Restart();
  pair.bob_host.Restore();
  pair.bob.LogIn();

  Transfer second(pair.alice, pair.bob, item);
  second.Accept(inbox_, first.partial);
  second.ExpectWhole();
  EXPECT_EQ(Hashes(inbox_), Hashes(outbox_));
}

// What is left out is left out again, and named again, when the rest of the folder comes.
TEST_F(EndingTest, AResumedFolderThatLacksEntriesTellsBothHostsWhichAgain) {
  constexpr uint64_t kSize = 16 * kMebibyte;
  const fs::path item = outbox_ / "item";
  for (const char* name : {"one", "sub/two"}) MakeFile(item / name, kSize / 2);
  fs::create_symlink("one", item / "sub" / "link");
  PeerPair pair(Route::kDirect);
  StallAfter(pair.bob_host, kSize);

  Transfer first(pair.alice, pair.bob, item);
  first.Accept(inbox_);
  first.AwaitBytes(kSize * 3 / 4);
  pair.bob.Restart();
  pair.bob_host.Restore();
  pair.bob.LogIn();

  Transfer second(pair.alice, pair.bob, item);
  second.Accept(inbox_, first.partial);
  // Kept because its third word lists what was left out, and Alice must be told exactly the same.
  const Words received = second.EndOf(pair.bob);
  EXPECT_THAT(received, ElementsAre("failure", "file", _));
  EXPECT_THAT(second.EndOf(pair.alice), ElementsAre("remote-cancel", "none", received.at(2)));
  EXPECT_EQ(LeftOut(received.at(2)), (std::set<std::string>{"item/sub/link"}));
  // The folder is saved under its final name although the transfer counts as a failure.
  EXPECT_EQ(pair.bob.Take({"saved", second.key}), Words{second.saved});
  auto expected = Hashes(item);
  // Hashes names entries relative to the folder, while the list of those left out starts with the
  // folder's own name.
  expected.erase("sub/link");
  EXPECT_EQ(Hashes(second.saved), expected);
}

}  // namespace
}  // namespace lab
