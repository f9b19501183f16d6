// Items arrive whole, on every kind of path.

#include <sys/stat.h>

#include <list>
#include <set>
#include <vector>

#include "base/text/utf.h"
#include "tests/lab/transfer/transfers.h"

namespace lab {
namespace {

using testing::_;
using testing::ElementsAre;

// One row of the test: the route the pair is forced onto, the share of packets that bob's host
// loses, and the size of the large file.
struct Way {
  const char* name;
  Route route;
  double loss;
  uint64_t large_file;
};

// The extra byte keeps each size off a round boundary, so the last piece is a short one. Rows with
// loss, one packet in twenty, have the smaller files.
constexpr Way kWays[] = {
    {"Direct", Route::kDirect, 0, 64 * kMebibyte + 1},
    {"ByStun", Route::kStun, 0, 16 * kMebibyte + 1},
    {"ByRelay", Route::kRelay, 0, 16 * kMebibyte + 1},
    {"DirectWithLoss", Route::kDirect, 0.05, 4 * kMebibyte + 1},
    {"ByRelayWithLoss", Route::kRelay, 0.05, 4 * kMebibyte + 1},
};

class WayTest : public TransferTest, public testing::WithParamInterface<Way> {};

TEST_P(WayTest, CarriesAnEmptyFileALargeFileAndANestedFolder) {
  const Way& way = GetParam();
  PeerPair pair(way.route);
  pair.bob_host.Lose(way.loss);
  if (way.route == Route::kStun) {
    // The relay is ready sooner, and would carry these few bytes before STUN has had its turn.
    const auto relay = pair.relay->address(p2p::Protocol::kUdp).address;
    pair.alice_host.Block("udp dport " + std::to_string(relay.port()));
    pair.bob_host.Block("udp dport " + std::to_string(relay.port()));
  }

  // The names hold spaces, characters special in a URL, and letters outside ASCII, all of which
  // must come through unchanged.
  Transfer transfers[] = {
      {pair.alice, pair.bob, MakeFile(outbox_ / "empty", 0)},
      {pair.alice, pair.bob, MakeFile(outbox_ / "große Datei #1 + 50%?.bin", way.large_file)},
      {pair.alice, pair.bob, MakeNestedFolder(outbox_ / "相册 é")},
  };
  // All are accepted before the first is awaited, so the three overlap.
  for (Transfer& transfer : transfers) transfer.Accept(inbox_);
  for (const Transfer& transfer : transfers) transfer.ExpectWhole();

  EXPECT_EQ(Hashes(inbox_), Hashes(outbox_));
  // Holds in both directions: a relayed pair must have sent more than the large file through the
  // relay, and any other pair must not. For ByRelay, that is more than 16777217 bytes.
  EXPECT_EQ(pair.relay->relayed_bytes() > way.large_file, way.route == Route::kRelay);
}

INSTANTIATE_TEST_SUITE_P(, WayTest, testing::ValuesIn(kWays),
                         [](const auto& row) { return row.param.name; });

TEST_F(TransferTest, SeveralRunAtOnceInBothDirections) {
  PeerPair pair(Route::kDirect);
  // A list builds each transfer where it stays, so adding more never moves one that has begun.
  std::list<Transfer> transfers;
  for (const std::string number : {"1", "2", "3"}) {
    // The prefixes "a" and "b" keep the two directions apart, as both save into the same inbox.
    transfers.emplace_back(pair.alice, pair.bob, MakeFile(outbox_ / ("a" + number), 4 * kMebibyte));
    transfers.emplace_back(pair.bob, pair.alice, MakeFile(outbox_ / ("b" + number), 4 * kMebibyte));
  }
  transfers.emplace_back(pair.alice, pair.bob, MakeNestedFolder(outbox_ / "a"));
  transfers.emplace_back(pair.bob, pair.alice, MakeNestedFolder(outbox_ / "b"));

  // None may finish before all are under way.
  pair.bob_host.Block("ip protocol udp meta length > 1000");
  for (Transfer& transfer : transfers) transfer.Accept(inbox_);
  // Packets of up to 1000 bytes still pass, so each transfer can begin and report progress while
  // its bulk is held up. The block is lifted only after every sender has reported.
  for (const Transfer& transfer : transfers) transfer.sender.Await({"progress", transfer.key});
  pair.bob_host.Restore();

  for (const Transfer& transfer : transfers) transfer.ExpectWhole();
}

TEST_F(TransferTest, AFolderOfAwkwardNamesArrivesWhole) {
  PeerPair pair(Route::kDirect);
  Transfer transfer(pair.alice, pair.bob, MakeAwkwardFolder(outbox_ / "awkward"));
  transfer.Accept(inbox_);
  transfer.ExpectWhole();

  // A name that is no text stays as it is on both disks, and reaches both hosts as UTF-8.
  for (Peer* peer : {&pair.alice, &pair.bob}) {
    SCOPED_TRACE(peer->jid());
    std::vector<std::string> names;
    while (const auto entry = peer->Take({"entry", transfer.key})) names.push_back(entry->at(0));
    // Progress reports name the current entry too, in their third word, and must show it in the
    // same valid form.
    while (const auto progress = peer->Take({"progress", transfer.key})) {
      names.push_back(progress->at(2));
    }
    // These three bytes are U+FFFD in UTF-8, the replacement character, which stands in for a byte
    // that can't be decoded.
    EXPECT_THAT(names, testing::Contains(testing::EndsWith("\xEF\xBF\xBD")));
    for (const std::string& name : names) EXPECT_TRUE(base::IsValidUtf8(name)) << name;
  }
}

TEST_F(TransferTest, AFolderThatLacksEntriesIsNeverCompleteAndBothHostsHearWhich) {
  PeerPair pair(Route::kDirect);
  const fs::path folder = outbox_ / "lacking";
  MakeFile(folder / "ok", 1000);
  fs::create_symlink("ok", folder / "link");
  CheckSystem(mkfifo((folder / "pipe").c_str(), 0600) == 0, "mkfifo");
  // Each part is a valid file name, but "lacking/" and this path make 8 + 261 = 269 bytes, more
  // than the 255 that the archive can hold.
  const std::string deep = std::string(200, 'd') + "/" + std::string(60, 'f');
  MakeFile(folder / deep, 10);

  Transfer transfer(pair.alice, pair.bob, folder);
  transfer.Accept(inbox_);
  // Bob's end comes first because alice's is compared with it: she must be told the same list,
  // though for her it is a cancellation by the other side.
  const Words ends[] = {transfer.EndOf(pair.bob), transfer.EndOf(pair.alice)};
  EXPECT_THAT(ends[0], ElementsAre("failure", "file", _));
  EXPECT_THAT(ends[1], ElementsAre("remote-cancel", "none", ends[0].at(2)));
  EXPECT_EQ(LeftOut(ends[0].at(2)),
            (std::set<std::string>{"lacking/link", "lacking/pipe", "lacking/" + deep}));

  // All that could come is saved under the folder's own name.
  EXPECT_EQ(pair.bob.Take({"saved", transfer.key}), Words{transfer.saved});
  auto expected = Hashes(folder);
  // Erasing a path that isn't among the hashes does nothing, so this holds whether or not links
  // and pipes are listed.
  for (const char* path : {"link", "pipe"}) expected.erase(path);
  expected.erase(deep);
  EXPECT_EQ(Hashes(transfer.saved), expected);
}

// Each byte of a name that is no UTF-8 is shown as three, and the list must still fit its bound.
constexpr size_t kTarMaxPath = 255;

TEST_F(TransferTest, ALongListOfWhatIsLeftOutNamesAHundredAndSaysThereAreMore) {
  PeerPair pair(Route::kDirect);
  const fs::path folder = outbox_ / "lacking";
  // A folder whose path the archive can hold, and a file in it whose path it cannot.
  for (int i = 0; i <= 100; ++i) {
    std::string parent = std::to_string(i);
    // "lacking" has 7 bytes, so the parent gets 255 - 7 - 2 = 246. With the slashes before and
    // after it, the folder's path is exactly 255 bytes. The number in front keeps the parents
    // distinct, since resize only pads the end.
    parent.resize(kTarMaxPath - folder.filename().string().size() - 2, '\xff');
    MakeFile(folder / parent / std::string(255, '\xff'), 1);
  }
  Transfer transfer(pair.alice, pair.bob, folder);
  transfer.Accept(inbox_);
  const Words end = transfer.EndOf(pair.bob);
  EXPECT_THAT(end, ElementsAre("failure", "file", _));
  const std::optional<std::set<std::string>> left_out = LeftOut(end.at(2));
  ASSERT_TRUE(left_out);
  // The loop made 101 files that can't be sent. A hundred are named, and "..." stands for the
  // rest.
  EXPECT_EQ(left_out->size(), 101u);
  EXPECT_TRUE(left_out->contains("..."));
}

TEST_F(TransferTest, ALongNameThatIsTakenIsNumberedWithinTheLimitOfAName) {
  // Each name is taken in the inbox before the transfer, and `numbered` is what the arriving file
  // must be called. In the first case 253 bytes and "(1)" would make 256, so one "n" gives way. In
  // the second "Dr" vanishes entirely, and 3 + 253 is still one too many, so a "w" goes as well.
  // As "(1)" is taken there, "(2)" is next.
  struct Case {
    std::string name;
    std::vector<std::string> taken;  // Besides the name itself.
    std::string numbered;
  };
  // In the second, the last dot is near the front, and the rest must give way too.
  const Case cases[] = {
      {std::string(249, 'n') + ".bin", {}, std::string(248, 'n') + "(1).bin"},
      {"Dr. " + std::string(251, 'w'),
       {"(1). " + std::string(250, 'w')},
       "(2). " + std::string(250, 'w')},
  };
  PeerPair pair(Route::kDirect);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.numbered);
    const fs::path taken = MakeFile(inbox_ / c.name, 10);
    for (const std::string& other : c.taken) MakeFile(inbox_ / other, 10);
    // Compared again at the end, to show that the file already there was left as it was.
    const auto before = Hashes(taken);

    Transfer transfer(pair.alice, pair.bob, MakeFile(outbox_ / c.name, kMebibyte));
    transfer.Accept(inbox_);
    ASSERT_THAT(transfer.EndOf(pair.bob), ElementsAre("complete", "none", ""));
    EXPECT_THAT(transfer.EndOf(pair.alice), ElementsAre("complete", "none", ""));
    const fs::path numbered = inbox_ / c.numbered;
    EXPECT_EQ(pair.bob.Take({"saved", transfer.key}), Words{numbered});
    EXPECT_EQ(Hashes(numbered), Hashes(transfer.item));
    EXPECT_EQ(Hashes(taken), before);
    // The partial file must not remain beside the finished one.
    EXPECT_FALSE(fs::exists(transfer.partial));
  }
}

TEST_F(TransferTest, TellsBothHostsOfTheOfferTheAnswerAndTheProgress) {
  constexpr uint64_t kSize = 2 * kMebibyte;
  PeerPair pair(Route::kDirect);
  pair.bob_host.Shape(8000);  // Two seconds' worth, and so several reports.
  MakeFile(outbox_ / "album" / "photo", kSize);

  Transfer transfer(pair.alice, pair.bob, outbox_ / "album", "<look> & 看");
  // The size offered for a folder is that of its files' contents, here the one photo. The note
  // holds characters that are special in XML and must arrive as written.
  EXPECT_THAT(transfer.offer, ElementsAre(pair.alice.jid(), "album", "folder",
                                          std::to_string(kSize), "<look> & 看"));
  transfer.Accept(inbox_, {}, "gladly");
  EXPECT_THAT(pair.alice.Await({"accepted", transfer.key}), ElementsAre("gladly"));
  transfer.ExpectWhole();

  // The sender's entries begin with the folder's name, while the receiver's are relative to the
  // folder.
  EXPECT_EQ(pair.alice.Take({"entry", transfer.key}), Words{"album/photo"});
  EXPECT_EQ(pair.bob.Take({"entry", transfer.key}), Words{"photo"});
  for (Peer* peer : {&pair.alice, &pair.bob}) {
    SCOPED_TRACE(peer->jid());
    uint64_t done = 0;
    uint64_t speed = 0;
    while (const auto progress = peer->Take({"progress", transfer.key})) {
      EXPECT_EQ(progress->at(1), std::to_string(kSize));
      // Overwritten each time, so what remains is the last report, which must lie above 262144 and
      // at most at 2097152 bytes.
      done = std::stoull(progress->at(0));
      // The highest speed is kept, since a single report may well show zero.
      speed = std::max<uint64_t>(speed, std::stoull(progress->at(3)));
    }
    EXPECT_THAT(done, testing::AllOf(testing::Gt(kSize / 8), testing::Le(kSize)));
    EXPECT_GT(speed, 0);
  }
}

}  // namespace
}  // namespace lab
