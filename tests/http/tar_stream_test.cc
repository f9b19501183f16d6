/*
 * Checks TarStream in both directions, along with the header format and the list of omissions, on
 * real folders. Pack turns `source` into an archive held in a string, and Unpack writes such a
 * string, or one put together by hand, into "root" under `target`. Both prepare a fresh stream
 * from the shared `filters`, so a test that needs other filters for the second step changes them
 * in between. Unpack leaves its findings in `failed` and `left_out`, and Unpacked reads the
 * resulting tree back.
 */
#include "http/tar_stream.h"

#include <gmock/gmock.h>

#include <set>
#include <vector>

#include "base/io/filesystem.h"
#include "base/text/utf.h"
#include "http/tar_format.h"
#include "tests/support/byte_pattern.h"
#include "tests/support/captured_log.h"
#include "tests/support/fake_clock.h"
#include "tests/support/folder_tree.h"
#include "tests/support/temp_folder.h"

namespace base {
namespace {

using test::FolderTree;
using test::TarEnd;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Pair;
using testing::UnorderedElementsAre;

// Bytes that no field names stay zero. A text must end within the block: one that ran past byte
// 512 would lengthen the string and shift the blocks after it.
std::string Block(std::initializer_list<std::pair<size_t, std::string>> fields) {
  std::string block(512, '\0');
  for (const auto& [offset, text] : fields) block.replace(offset, text.size(), text);
  return block;
}

std::string Pattern(size_t size) { return std::string(test::BytePattern(0, size)); }

class TarStreamTest : public testing::Test, public HasSlots {
 protected:
  std::string Pack(const ResumeListing& listing = {}, size_t piece_size = 65536) {
    TarStream producer;
    Prepare(producer, listing);
    EXPECT_TRUE(producer.Open(source.Text(), /*read=*/true));
    const std::string archive = test::ReadArchive(producer, piece_size);
    EXPECT_TRUE(producer.complete());
    return archive;
  }

  // Whether the unpacker calls the result whole.
  bool Unpack(std::string_view archive, const ResumeListing& listing = {},
              size_t piece_size = 65536) {
    TarStream unpacker;
    Prepare(unpacker, listing);
    EXPECT_TRUE(unpacker.Open(target.Text("root"), /*read=*/false));
    for (size_t at = 0; at < archive.size(); at += piece_size) {
      const std::string_view piece = archive.substr(at, piece_size);
      // The result is not looked at here, as a broken archive shows in GetWriteError and
      // complete() after Close.
      unpacker.WriteAll(piece.data(), piece.size());
    }
    unpacker.Close();
    failed = unpacker.GetWriteError() != 0;
    left_out = unpacker.left_out();
    return unpacker.complete();
  }

  void Prepare(TarStream& stream, const ResumeListing& listing) {
    // Cleared for each run, so after Unpack(Pack()) only the unpacker's entries remain.
    entries.clear();
    for (const char* filter : filters) stream.AddFilter(filter);
    stream.set_listing(listing);
    stream.SignalNextEntry.Connect(
        this, [this](const std::string& name, uint32_t size) { entries.emplace_back(name, size); });
  }

  FolderTree Unpacked() { return test::ReadTree(target.Text("root/")); }

  test::CapturedLog log{LogSeverity::kError};
  const test::TempFolder source;
  const test::TempFolder target;
  std::vector<const char*> filters;
  std::vector<std::pair<std::string, uint32_t>> entries;
  bool failed = false;
  TarOmissions left_out;
};

TEST(TarFormat, HeadersByteForByte) {
  const auto header = [](const std::string& path, uint32_t size) {
    return std::string(FormatTarHeader({path, size}, 8).data(), kTarBlockSize);
  };
  // The checksum adds up all 512 bytes, with its own field counted as eight spaces: 144 for the
  // name, 165 + 53 + 53 for the three fields after it, 528 for the size, 529 for the time, 256 for
  // the spaces and 53 for the type. That is 1781, or octal 3365.
  EXPECT_EQ(header("a/", 0), Block({{0, "a/"},
                                    {100, "777"},
                                    {108, "5"},
                                    {116, "5"},
                                    {124, "00000000000"},
                                    {136, "00000000010"},
                                    {148, "0003365"},
                                    {156, "5"}}));
  // With 101 characters the path overflows the name field of 100, so its first character moves to
  // the prefix at 345. The size is the largest a uint32_t holds and fills all eleven octal digits.
  const std::string name(100, 'n');
  EXPECT_EQ(header("p" + name, 0xFFFFFFFF), Block({{0, name},
                                                   {100, "666"},
                                                   {108, "5"},
                                                   {116, "5"},
                                                   {124, "37777777777"},
                                                   {136, "00000000010"},
                                                   {148, "0032075"},
                                                   {156, "0"},
                                                   {257, "ustar"},
                                                   {345, "p"}}));
}

TEST_F(TarStreamTest, ArchivesOnlyWhatTheFiltersName) {
  test::WriteTree(source.Text(), {{"a/b.txt", "abc"}, {"ab/c", "no"}, {"top", ""}, {"top2", "no"}});
  // The trailing delimiter selects a folder with its contents, so "ab/c" stays out although it
  // begins with the same letter.
  filters = {"a\\"};
  const std::string archive = Pack();
  // A header for "a/", a header and one data block for "a/b.txt", and two end blocks.
  ASSERT_EQ(archive.size(), 5 * 512u);
  EXPECT_EQ(archive.substr(0, 3), std::string("a/\0", 3));
  EXPECT_EQ(archive.substr(512, 8), std::string("a/b.txt\0", 8));
  EXPECT_EQ(archive.substr(512 + 124, 11), "00000000003");
  EXPECT_EQ(archive.substr(1024), Block({{0, "abc"}}) + TarEnd());
  EXPECT_THAT(entries, ElementsAre(Pair("a/b.txt", 3)));

  filters = {};
  const std::string everything = Pack();
  // Filters match in any case, and their spelling becomes the name on disk. "TOP" has no delimiter
  // and stands for one file, not for "top2". The unpacker announces "b.txt" without the filtered
  // folder, where the producer gave the whole path.
  filters = {"A/", "TOP"};
  EXPECT_TRUE(Unpack(everything));
  EXPECT_EQ(Unpacked(), (FolderTree{{"A/", ""}, {"A/b.txt", "abc"}, {"TOP", ""}}));
  EXPECT_THAT(entries, UnorderedElementsAre(Pair("b.txt", 3), Pair("TOP", 0)));
}

TEST_F(TarStreamTest, AnEntryInAnotherCaseGoesIntoTheChosenFolderAndNotItsNeighbour) {
  test::WriteTree(source.Text(), {{"Papers/deed", "forged"}});
  test::WriteTree(target.Text("root/"), {{"Papers/deed", "mine"}});
  const std::string archive = Pack();

  TarStream unpacker;
  unpacker.RenameTopFolder("papers", "papers(1)");
  unpacker.AddFilter("papers(1)/");
  // The producer finds no such path in the listing, and sends the whole file.
  unpacker.set_listing({{"papers(1)/deed", {.size = 2}}});
  // The archive calls the file "Papers/deed", which the listing does not have. An unpacker that
  // looked up the renamed path instead would expect a tail of 6 - 2 = 4 bytes where all 6 follow.
  ASSERT_TRUE(unpacker.Open(target.Text("root"), /*read=*/false));
  unpacker.WriteAll(archive.data(), archive.size());
  EXPECT_TRUE(unpacker.complete());
  EXPECT_EQ(Unpacked(), (FolderTree{{"Papers/", ""},
                                    {"Papers/deed", "mine"},
                                    {"papers(1)/", ""},
                                    {"papers(1)/deed", "forged"}}));
}

TEST_F(TarStreamTest, ARoundTripInPiecesOfAnySize) {
  // 99 + 1 + 100 + 1 = 201 characters. With 54 more the path has 255, which fills a prefix of 155
  // and a name of 100 to the last byte.
  const std::string deep = std::string(99, 'd') + "/" + std::string(100, 'e') + "/";
  test::WriteTree(source.Text(), {{"empty", ""},
                                  {"hollow/inner/", ""},
                                  {"Grüße/日本語, 100%.txt", Pattern(512)},
                                  {std::string(100, 'n'), Pattern(513)},
                                  {deep + std::string(54, 'f'), Pattern(65'000)}});
  const FolderTree expected = test::ReadTree(source.Text());
  source.Write(deep + std::string(55, 'g'), "a path of 256 characters");

  // Odd sizes make headers, data and padding straddle the calls on both sides. Later rounds unpack
  // over the first result, so files of equal size must not gain a second copy under another name.
  for (const size_t piece_size : {1, 511, 513, 65536}) {
    EXPECT_TRUE(Unpack(Pack({}, piece_size), {}, piece_size));
    EXPECT_TRUE(Unpacked() == expected) << piece_size;
  }
  EXPECT_THAT(log.text(), HasSubstr(deep + std::string(55, 'g')));
}

TEST_F(TarStreamTest, ResumesFromACutAnywhereAndMovesOnlyWhatIsMissing) {
  test::WriteTree(source.Text(), {{"a/empty", ""},
                                  {"a/long", Pattern(1700)},
                                  {"a/sub/even", Pattern(1024)},
                                  {"a/sub/hollow/", ""},
                                  {"short", "x"}});
  const FolderTree expected = test::ReadTree(source.Text());
  const std::string archive = Pack();
  // Steps of 256 cut both between blocks and in the middle of them. The last cut falls inside the
  // second end block, and even that must not count as complete.
  for (size_t cut = 0; cut < archive.size(); cut += 256) {
    SCOPED_TRACE(cut);
    Filesystem::DeleteFile(target.Path("root"));
    ASSERT_FALSE(Unpack(std::string_view(archive).substr(0, cut)));
    // Both sides get the same listing: the producer leaves out the bytes it names, and the
    // unpacker learns which files to append to.
    const ResumeListing listing = test::ListingOf(Unpacked());
    ASSERT_TRUE(Unpack(Pack(listing), listing));
    ASSERT_TRUE(Unpacked() == expected);

    // `entries` now counts what the second run moved. Had the cut left 256 bytes of "a/long", its
    // tail would add 1444, and 256 + 1444 = 1700.
    size_t moved = 0;
    for (const auto& [name, size] : entries) moved += size;
    for (const auto& [name, held] : listing) moved += held.size;
    ASSERT_EQ(moved, 1700u + 1024 + 1);
  }
}

TEST_F(TarStreamTest, AResumedEntryHasTheFullSizeAndOnlyItsTail) {
  test::WriteTree(source.Text(), {{"a/part", "0123456789"}, {"a/whole", "abc"}});
  const std::string archive =
      Pack({{"a/", {.is_folder = true}}, {"a/part", {.size = 7}}, {"a/whole", {.size = 3}}});
  // "a/" and "a/whole" are held in full and do not appear, so the archive opens with "a/part". Its
  // size field says octal 12, the full 10 bytes, while only the 3 after the held 7 follow.
  EXPECT_EQ(archive.substr(124, 11), "00000000012");
  EXPECT_EQ(archive.substr(512), Block({{0, "789"}}) + TarEnd());
}

TEST_F(TarStreamTest, NeverOverwritesALargerFileOrAFolder) {
  test::WriteTree(
      target.Text("root/"),
      {{"folder/", ""}, {"large.txt", "123456"}, {"listed", "123456"}, {"small", "12"}});
  test::WriteTree(source.Text(),
                  {{"folder", "new"}, {"large.txt", "new"}, {"listed", "new"}, {"small", "new"}});
  // The receiver holds 6 bytes of "listed" and the source has 3, so there is no tail to send. The
  // file comes whole and gets a name of its own.
  const ResumeListing listing = {{"listed", {.size = 6}}};
  EXPECT_TRUE(Unpack(Pack(listing), listing));
  // Only "small", with 2 bytes against 3, gives way to the new file.
  EXPECT_EQ(Unpacked(), (FolderTree{{"folder/", ""},
                                    {"folder(1)", "new"},
                                    {"large.txt", "123456"},
                                    {"large(1).txt", "new"},
                                    {"listed", "123456"},
                                    {"listed(1)", "new"},
                                    {"small", "new"}}));
}

TEST_F(TarStreamTest, AnUnlistedFileIsReplacedOnlyByAWholeOne) {
  const FolderTree old = {{"a/", ""}, {"a/f", "the old content"}, {"other.tmp", "mine"}};
  test::WriteTree(target.Text("root/"), old);
  const std::string archive = test::TarEntry("a/f", Pattern(600)) + test::TarEnd();
  // 515 bytes are the header and 3 of the 600 bytes of data. Closing in mid-entry must leave the
  // folder as it was, without a partial file.
  EXPECT_FALSE(Unpack(archive.substr(0, 515)));
  EXPECT_EQ(Unpacked(), old);

  // As a process leaves it that is killed.
  TarStream killed;
  ASSERT_TRUE(killed.Open(target.Text("root"), /*read=*/false));
  killed.WriteAll(archive.data(), 515);
  // Read before Close, which tidies up. The tree is then written back, so the next run meets what
  // an interrupted one leaves and has to clear it without touching "other.tmp".
  const FolderTree left = Unpacked();
  killed.Close();
  EXPECT_THAT(left, testing::IsSupersetOf(old));
  test::WriteTree(target.Text("root/"), left);

  EXPECT_TRUE(Unpack(archive));
  EXPECT_EQ(Unpacked(), (FolderTree{{"a/", ""}, {"a/f", Pattern(600)}, {"other.tmp", "mine"}}));
}

TEST_F(TarStreamTest, AppendsOnlyToTheFileThatWasListed) {
  source.Write("f", "0123456789");
  const ResumeListing listing = {{"f", {.size = 4}}};
  // The archive holds the 6 bytes from offset 4 on. Appended to "012" they would give "012456789",
  // with the 3 lost, so a file of another length stays as it is and a missing one is not created.
  const std::string archive = Pack(listing);
  EXPECT_FALSE(Unpack(archive, listing));
  EXPECT_EQ(Unpacked(), FolderTree());
  target.Write("root/f", "012");
  EXPECT_FALSE(Unpack(archive, listing));
  EXPECT_EQ(target.Read("root/f"), "012");
}

TEST_F(TarStreamTest, SkipsAndReportsNamesThatLeadOutside) {
  const bool windows = Pathname::DefaultFolderDelimiter() == '\\';
  const std::string outside = target.Text("absolute");
  std::vector<std::string> names = {
      "../up", "..", "../", "a/..", "a/../../up", "/rooted", "a//b", "a/.", ToTarPath(outside)};
  // Where the backslash divides no path, these are plain names that stay in the root.
  const std::vector<std::string> backslashed = {"..\\up", "a\\..\\..\\up", "\\rooted"};
  if (windows) names.insert(names.end(), backslashed.begin(), backslashed.end());
  // A peer's names reach a record site that writes a few records a second.
  test::FakeClock clock;
  for (const std::string& name : names) {
    clock.Advance(1000);
    // The 600 bytes fill two blocks, which have to be skipped correctly for "./ok" to be found.
    const std::string data = name.ends_with('/') ? "" : Pattern(600);
    EXPECT_TRUE(Unpack(test::TarEntry(name, data) + test::TarEntry("./ok", "1") + TarEnd()))
        << name;
    EXPECT_THAT(left_out.paths(), ElementsAre(name));
    // Reads all of `target` and not just "root", to notice a file written one level up.
    EXPECT_EQ(test::ReadTree(target.Text()), (FolderTree{{"root/", ""}, {"root/ok", "1"}})) << name;
    EXPECT_THAT(log.text(), testing::EndsWith(": " + name + " (the name is not safe)\n"));
  }
  if (windows) return;
  for (const std::string& name : backslashed) {
    EXPECT_TRUE(Unpack(test::TarEntry(name, "1") + TarEnd())) << name;
    EXPECT_TRUE(left_out.empty());
    // "root/ok" is left from the loop above.
    EXPECT_EQ(test::ReadTree(target.Text()),
              (FolderTree{{"root/", ""}, {"root/" + name, "1"}, {"root/ok", "1"}}));
    Filesystem::DeleteFile(Pathname(target.Text("root/"), name));
  }
}

TEST_F(TarStreamTest, TheListOfOmissionsIsBoundedAndFitToShow) {
  TarOmissions omissions;
  omissions.Add("a/\x01tab\tand\xff");
  for (int i = 1; i < 150; ++i) omissions.Add("a/" + std::to_string(i));
  ASSERT_EQ(omissions.paths().size(), TarOmissions::kMaxPaths);
  EXPECT_EQ(omissions.paths().front(), "a/?tab?and\xEF\xBF\xBD");
  EXPECT_TRUE(omissions.more());
  // One path to a line: no viewer may break one, or take a control sequence from it.
  for (const char* control :
       {"\x7f", "\xC2\x85", "\xC2\x9B", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAE"}) {
    TarOmissions one;
    one.Add(std::string("a/") + control + "[2Jb");
    EXPECT_THAT(one.paths(), ElementsAre("a/?[2Jb")) << testing::PrintToString(control);
  }
  const TarOmissions decoded = TarOmissions::Decode(omissions.Encode());
  EXPECT_EQ(decoded.paths(), omissions.paths());
  EXPECT_TRUE(decoded.more());

  // Each byte that is no UTF-8 grows to three, and the list must still fit what a receiver reads.
  TarOmissions invalid;
  // Repeats are not merged, so 101 equal paths overflow the list.
  for (int i = 0; i <= 100; ++i) invalid.Add(std::string(TarOmissions::kMaxPathLength, '\xff'));
  EXPECT_TRUE(Unpack(test::TarEntry(":left-out", invalid.Encode()) + TarEnd()));
  EXPECT_EQ(left_out.paths().size(), TarOmissions::kMaxPaths);
  EXPECT_TRUE(left_out.more());
  for (const std::string& path : left_out.paths()) {
    EXPECT_LE(path.size(), TarOmissions::kMaxPathLength);
    // The limit on length has to cut between characters, or the last one would be broken.
    EXPECT_TRUE(IsValidUtf8(path));
  }

  // What a peer sends is read only so far, and does not count as a file.
  std::string record;
  // 402,000 bytes, with a zero byte after each path. The unpacker has to pass over what it does
  // not keep, or it would not find "ok" behind it.
  for (int i = 0; i < 2000; ++i) record += std::string(200, 'n') + '\0';
  EXPECT_TRUE(Unpack(test::TarEntry(":left-out", record) + test::TarEntry("ok", "1") + TarEnd()));
  EXPECT_EQ(left_out.paths().size(), TarOmissions::kMaxPaths);
  EXPECT_TRUE(left_out.more());
  EXPECT_EQ(Unpacked(), (FolderTree{{"ok", "1"}}));
}

// Where a folder may hold that name, the file must not pass for the list, nor vanish unnamed.
TEST_F(TarStreamTest, AFileNamedLikeTheListOfOmissionsIsNamedAsLeftOut) {
  if (!Filesystem::CanHoldName(kTarOmissionsPath)) GTEST_SKIP() << "no file here can have the name";
  // Read as a list, this content would name one path, "forged". Only the top-level name is
  // special: the same name within "a/" is an ordinary file.
  test::WriteTree(source.Text(), {{std::string(kTarOmissionsPath), std::string("forged\0", 7)},
                                  {"a/", ""},
                                  {"a/" + std::string(kTarOmissionsPath), "kept"}});
  EXPECT_TRUE(Unpack(Pack()));
  EXPECT_THAT(left_out.paths(), ElementsAre(kTarOmissionsPath));
  EXPECT_EQ(Unpacked(), (FolderTree{{"a/", ""}, {"a/" + std::string(kTarOmissionsPath), "kept"}}));
}

TEST_F(TarStreamTest, ThePlatformDecidesAboutColonsAndDeviceNames) {
  const bool windows = Pathname::DefaultFolderDelimiter() == '\\';
  for (const char* name : {"C:x", "a:stream", "NUL", "con.txt", "dot."}) {
    EXPECT_TRUE(Unpack(test::TarEntry(name, "1") + TarEnd()));
    EXPECT_EQ(Unpacked().contains(name), !windows) << name;
  }
}

// Where a folder cannot hold both names, the later entry must not take the earlier one's place.
TEST_F(TarStreamTest, NamesThatDifferOnlyInCaseAllArrive) {
  // Each later file is longer than its counterpart, "second" against "first" and "22" against "1",
  // so the rule that a larger file replaces a smaller one would lose content here.
  const std::string archive = test::TarEntry("Note.txt", "first") +
                              test::TarEntry("note.txt", "second") + test::TarEntry("d/", "") +
                              test::TarEntry("d/x", "1") + test::TarEntry("D/", "") +
                              test::TarEntry("D/X", "22") + TarEnd();
  EXPECT_TRUE(Unpack(archive));
  EXPECT_TRUE(left_out.empty());
  // Only contents are compared, because the names depend on whether the folder tells case apart.
  std::multiset<std::string> contents;
  for (const auto& [path, content] : Unpacked()) {
    if (!IsTarFolder(path)) contents.insert(content);
  }
  EXPECT_THAT(contents, UnorderedElementsAre("first", "second", "1", "22"));
}

TEST_F(TarStreamTest, AMalformedArchiveFails) {
  // 2048 bytes: the header up to 512, "abc" with its padding up to 1024, then two end blocks.
  const std::string good = test::TarEntry("f", "abc") + TarEnd();
  // After the header's fields, in the size, in the padding, and in both last blocks.
  for (const size_t spoiled : {265, 511, 130, 512 + 3, 1024 + 7, 2047}) {
    std::string archive = good;
    archive[spoiled] = 'x';
    EXPECT_FALSE(Unpack(archive)) << spoiled;
    EXPECT_TRUE(failed) << spoiled;
  }
  // Octal 40000000003 is 2^32 + 3. Narrowed to 32 bits it would be 3 and fit the "abc" that
  // follows, so the size has to be refused before that.
  EXPECT_FALSE(Unpack(Block({{0, "huge"}, {124, "40000000003"}}) + good.substr(512)));
  EXPECT_TRUE(Unpack(TarEnd()));
  // Mode, size, checksum and type are blank and still accepted. The prefix "a" goes straight
  // before the name "b", without a slash.
  EXPECT_TRUE(Unpack(Block({{0, "b"}, {257, "ustar "}, {265, "owner"}, {345, "a"}}) + TarEnd()));
  EXPECT_TRUE(target.Exists("root/ab"));
}

TEST_F(TarStreamTest, MovesInOneDirectionAndNotPastTheEnd) {
  TarStream stream;
  char byte = 0;
  EXPECT_FALSE(stream.AddFilter(""));
  EXPECT_FALSE(stream.Open(source.Text("missing"), /*read=*/true));
  EXPECT_FALSE(stream.Open(source.Write("file", ""), /*read=*/false));
  // After a failed Open the same object can be opened again.
  EXPECT_EQ(stream.GetState(), StreamState::kClosed);
  ASSERT_TRUE(stream.Open(target.Text(), /*read=*/false));
  EXPECT_EQ(stream.Read(&byte, 1, nullptr, nullptr), StreamResult::kEndOfStream);
  size_t count = 0;
  // Of the 1028 bytes offered, the two end blocks are taken and the 4 behind them are not.
  EXPECT_EQ(stream.WriteAll((TarEnd() + "more").data(), 1028, &count), StreamResult::kEndOfStream);
  EXPECT_EQ(count, 1024u);
}

TEST_F(TarStreamTest, ASlotMayCloseOrDestroyTheStream) {
  const std::string archive = test::TarEntry("f", "abc") + TarEnd();
  for (const bool destroy : {false, true}) {
    auto stream = std::make_unique<TarStream>();
    // The signal fires inside WriteAll, so once the slot returns the stream may be gone, and
    // WriteAll must not touch its members then.
    stream->SignalNextEntry.Connect(this,
                                    [&](auto&&...) { destroy ? stream.reset() : stream->Close(); });
    ASSERT_TRUE(stream->Open(target.Text(), /*read=*/false));
    EXPECT_NE(stream->WriteAll(archive.data(), archive.size()), StreamResult::kSuccess);
    EXPECT_EQ(target.Read("f"), "");
  }
}

}  // namespace
}  // namespace base
