// What a peer whose offer was accepted cannot do to the receiver's disk, nor another user of the
// receiver's machine.

#include <unistd.h>

#include <functional>
#include <list>

#include "tests/lab/transfer/transfers.h"

namespace lab {
namespace {

using testing::_;
using testing::ElementsAre;

size_t CountEntries(const fs::path& folder) {
  return std::distance(fs::recursive_directory_iterator(folder), {});
}

// The name of the folder that is ours alone in the temporary one.
std::string OwnFolderName() { return "vorkatel-" + std::to_string(geteuid()); }

void GiveTo(const fs::path& path, uid_t user, fs::perms rights) {
  CheckSystem(lchown(path.c_str(), user, static_cast<gid_t>(-1)) == 0, "chown " + path.string());
  fs::permissions(path, rights);
}

// The sender's folder grows after the offer, as a hostile sender's would: by bytes, or by entries
// that take none.
TEST_F(TransferTest, AFolderTakesNoMoreThanItsOfferedSize) {
  constexpr size_t kEntries = 65'537;
  const std::function<void(const fs::path&)> growths[] = {
      [](const fs::path& folder) { MakeFile(folder / "grown", 64 * kMebibyte); },
      [](const fs::path& folder) {
        fs::create_directory(folder / "grown");
        for (size_t i = 0; i < kEntries; ++i) WriteFile(folder / "grown" / std::to_string(i), "");
      },
  };
  PeerPair pair(Route::kDirect);
  for (const auto& grow : growths) {
    fs::remove_all(outbox_);
    fs::remove_all(inbox_);
    fs::create_directory(inbox_);
    MakeFile(outbox_ / "d" / "small", 1);
    const Transfer transfer(pair.alice, pair.bob, outbox_ / "d");
    grow(outbox_ / "d");
    pair.bob.Do({"accept", transfer.key, inbox_ / "d", "", ""});

    EXPECT_THAT(transfer.EndOf(pair.bob), ElementsAre("failure", "transfer", _));
    EXPECT_THAT(transfer.EndOf(pair.alice), ElementsAre("remote-cancel", "none", _));
    EXPECT_LE(TotalSize(inbox_), 1u);
    EXPECT_LE(CountEntries(inbox_), kEntries);
  }
}

// The name of an item is the sender's choice, and both sides' records name it. Viewers start a line
// at a line feed, at Unicode's separators and at NEL; CSI begins a terminal's command, and after a
// right-to-left override a viewer shows the rest of the line backwards.
TEST_F(TransferTest, AnItemsNameWritesNoRecordOfItsOwn) {
  struct Break {
    std::string raw;
    std::string escaped;
  };
  const Break breaks[] = {{"\n", "\\x0a"},
                          {"\xe2\x80\xa8", "\\xe2\\x80\\xa8"},
                          {"\xe2\x80\xa9", "\\xe2\\x80\\xa9"},
                          {"\xc2\x85", "\\xc2\\x85"},
                          {"\xc2\x9b", "\\xc2\\x9b"},
                          {"\xe2\x80\xae", "\\xe2\\x80\\xae"}};
  const std::string forged = "[000:000] Error(forged.cc:1): ";
  std::string name = "item";
  std::string recorded = "]-item";
  for (const Break& line_break : breaks) {
    name += line_break.raw + forged;
    recorded += line_break.escaped + forged;
  }
  PeerPair pair(Route::kDirect);
  Transfer transfer(pair.alice, pair.bob, MakeFile(outbox_ / name, 10));
  transfer.Accept(inbox_);
  transfer.ExpectWhole();

  for (Peer* peer : {&pair.alice, &pair.bob}) {
    for (const char* log : {"vorkatel.log", "stderr.log"}) {
      SCOPED_TRACE(peer->jid() + " " + log);
      const std::string records = ReadFile(peer->process().folder() / log);
      EXPECT_THAT(records, testing::HasSubstr(recorded + " transfer start"));
      for (const Break& line_break : breaks) {
        EXPECT_THAT(records, testing::Not(testing::HasSubstr(line_break.raw + forged)));
      }
    }
  }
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
  const std::optional<uint32_t> other = OtherUser();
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

// A folder is resumed in the folder that it was unpacked into, where the same may stand instead: a
// link would lead its entries elsewhere, and in another user's folder its owner could read them, or
// swap what we made there for a link.
TEST_F(TransferTest, AFolderResumesInNoLinkNorFolderOfAnotherUser) {
  const std::optional<uint32_t> other = OtherUser();
  PeerPair pair(Route::kDirect);
  MakeFile(outbox_ / "d" / "small", 1);
  MakeFile(outbox_ / "d" / "sub" / "more", 10);
  const fs::path elsewhere = NewFolder("elsewhere");
  const fs::path part = inbox_ / "part";
  const struct {
    const char* planted;
    bool theirs;
    std::function<void()> plant;
    std::function<bool()> kept;
  } cases[] = {
      {"a link to a folder of ours", false, [&] { fs::create_directory_symlink(elsewhere, part); },
       [&] { return fs::is_symlink(part) && fs::is_empty(elsewhere); }},
      {"a folder of another user", true,
       [&] {
         fs::create_directory(part);
         GiveTo(part, *other, fs::perms::all);
       },
       [&] { return fs::is_directory(part) && fs::is_empty(part); }},
  };
  for (const auto& row : cases) {
    if (row.theirs && !other) continue;
    SCOPED_TRACE(row.planted);
    fs::remove_all(inbox_);
    fs::create_directory(inbox_);
    row.plant();
    const Transfer transfer(pair.alice, pair.bob, outbox_ / "d");
    pair.bob.Do({"accept", transfer.key, inbox_ / "d", part, ""});

    EXPECT_THAT(transfer.EndOf(pair.bob), ElementsAre("failure", "file", _));
    EXPECT_TRUE(row.kept());
    EXPECT_FALSE(fs::exists(inbox_ / "d"));
  }
  if (!other) GTEST_SKIP() << "only a lab that root started has another user to own the folder";
}

// The temporary folder is everybody's, and another user may have taken the name of ours in it.
// Offers that are never accepted must not leave a folder each, nor a stranger's offers fill it.
TEST_F(TransferTest, OffersMakeNoFolderAndItemsWithoutAPlaceShareOne) {
  constexpr int kOffers = 1000;
  const std::optional<uint32_t> other = OtherUser();
  if (!other) GTEST_SKIP() << "only a lab that root started has another user";
  const fs::path temporary = NewFolder("tmp");
  fs::permissions(temporary, fs::perms::all | fs::perms::sticky_bit);
  const fs::path taken = temporary / OwnFolderName();
  fs::create_directory(taken);
  GiveTo(taken, *other, fs::perms::owner_all);
  PeerPair pair(Route::kDirect, PeerProgram(),
                {"env", "TMPDIR=" + temporary.string(), PeerProgram().front()});
  MakeFile(outbox_ / "a", 10);

  // A few at a time, as many as a receiver lets wait for an answer.
  constexpr int kAtOnce = 4;
  for (int i = 0; i < kOffers; i += kAtOnce) {
    std::list<Transfer> offers;
    for (int j = 0; j < kAtOnce; ++j) offers.emplace_back(pair.alice, pair.bob, outbox_ / "a");
    for (const Transfer& offer : offers) pair.bob.Do({"decline", offer.key, ""});
    for (const Transfer& offer : offers) offer.EndOf(pair.alice);
  }
  EXPECT_EQ(CountEntries(temporary), 1u);

  for (int i = 0; i < 2; ++i) {
    const Transfer transfer(pair.alice, pair.bob, outbox_ / "a");
    pair.bob.Do({"accept", transfer.key, "", "", ""});
    ASSERT_THAT(transfer.EndOf(pair.bob), ElementsAre("complete", "none", _));
    const fs::path saved = pair.bob.Take({"saved", transfer.key}).value().at(0);
    EXPECT_EQ(saved.parent_path().parent_path(), temporary);
    EXPECT_EQ(Hashes(saved), Hashes(transfer.item));
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(temporary), {}), 2);
}

// Where others may change what the temporary folder holds, our folder in it could be swapped for a
// link between the look and the write, and the item would land wherever that leads.
TEST_F(TransferTest, NoItemIsWrittenWhereAnotherUserCouldSwapItsFolder) {
  struct Parent {
    const char* name;
    bool theirs;
    fs::perms rights;
  };
  constexpr fs::perms kReadable = fs::perms::owner_all | fs::perms::group_read |
                                  fs::perms::group_exec | fs::perms::others_read |
                                  fs::perms::others_exec;
  const Parent parents[] = {
      {"anybody may write to it", false, fs::perms::all},
      {"another user owns it", true, kReadable},
  };
  const std::optional<uint32_t> other = OtherUser();
  const fs::path temporary = NewFolder("tmp");
  const fs::path elsewhere = NewFolder("elsewhere");
  PeerPair pair(Route::kDirect, PeerProgram(),
                {"env", "TMPDIR=" + temporary.string(), PeerProgram().front()});
  MakeFile(outbox_ / "a", 10);
  int swaps = 0;
  for (const Parent& parent : parents) {
    if (parent.theirs && !other) continue;
    SCOPED_TRACE(parent.name);
    GiveTo(temporary, parent.theirs ? *other : geteuid(), parent.rights);
    const Transfer transfer(pair.alice, pair.bob, outbox_ / "a");
    // What the other user does: our folder, if there is one yet, goes, and a link takes its name.
    const fs::path own = temporary / OwnFolderName();
    if (fs::exists(fs::symlink_status(own))) {
      fs::rename(own, temporary / ("moved-" + std::to_string(++swaps)));
    }
    fs::create_directory_symlink(elsewhere, own);
    pair.bob.Do({"accept", transfer.key, "", "", ""});

    EXPECT_THAT(transfer.EndOf(pair.bob), ElementsAre("failure", "file", _));
    EXPECT_TRUE(fs::is_empty(elsewhere));
    fs::remove(own);
  }
  if (!other) GTEST_SKIP() << "only a lab that root started has another user to own the folder";
}

}  // namespace
}  // namespace lab
