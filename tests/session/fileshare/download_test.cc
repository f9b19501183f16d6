// The receiver against a sender that says what it likes.

#include <gmock/gmock.h>

#include "tests/session/fileshare/download_fixture.h"

namespace p2p {
namespace {

using test::FolderTree;
using test::TarEnd;
using test::TarEntry;
using testing::AllOf;
using testing::ElementsAre;
using testing::EndsWith;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;
using testing::StartsWith;

std::string Chunked(int status, const std::vector<std::string>& chunks) {
  std::string text =
      "HTTP/1.1 " + std::to_string(status) + " X\r\nTransfer-Encoding: chunked\r\n\r\n";
  for (const std::string& chunk : chunks) {
    text += std::to_string(chunk.size()) + "\r\n" + chunk + "\r\n";
  }
  return text + "0\r\n\r\n";
}

TEST(ShareDownloadTest, SavesAFileThatIsWhole) {
  const struct {
    const char* held;
    const char* range;
    std::string answer;
  } cases[] = {
      {"", "0", Answer(206, "abcde")},
      {"ab", "2", Answer(206, "cde")},
      {"abcde", "5", Answer(206, "")},
      {"ab", "2", "HTTP/1.1 100 Continue\r\n\r\n" + Chunked(206, {"c", "de"})},
      {"XY", "2", Answer(200, "abcde")},
      {"XY", "2", "HTTP/1.1 200 OK\r\nAccept-Ranges: bytes\r\nContent-Length: 5\r\n\r\nabcde"},
      {"too long", "0", Answer(206, "abcde")},
  };
  for (const auto& row : cases) {
    for (const char* chosen : {"part", "a.txt"}) {
      SCOPED_TRACE(row.answer + " into " + chosen);
      ScriptedDownload download;
      download.folder.Write(chosen, row.held);
      download.StartFile(5, chosen);
      EXPECT_THAT(download.sender->TakeWritten(),
                  AllOf(StartsWith("GET /s/a.txt HTTP/1.1\r\n"), HasSubstr("User-Agent: pcp\r\n"),
                        HasSubstr(std::string("Range: bytes=") + row.range + "-\r\n")));
      download.Reply(row.answer);
      EXPECT_TRUE(download.finished);
      EXPECT_THAT(download.started, ElementsAre(download.folder.Text(chosen)));
      EXPECT_THAT(download.saved, ElementsAre(download.folder.Text("a.txt")));
      EXPECT_EQ(download.Tree(), (FolderTree{{"a.txt", "abcde"}}));
    }
  }
}

TEST(ShareDownloadTest, NoBadAnswerIsSavedOrCostsWhatWasThere) {
  const std::string cut = "Content-Length: 5\r\n\r\nabc";
  const struct {
    const char* held;
    std::string answer;
    FileShareError error;
    const char* left;
  } cases[] = {
      {"ab", Answer(404, "not"), FSE_NONE, "ab"},
      {"too long", Answer(404, "found"), FSE_NONE, "too long"},
      {"ab", Answer(416, ""), FSE_NONE, "ab"},
      {"ab", "HTTP/1.1 302 X\r\nLocation: http://h/\r\nContent-Length: 0\r\n\r\n", FSE_NONE, "ab"},
      {"ab", "nonsense\r\n", FSE_HTTP, "ab"},
      {"ab", "", FSE_HTTP, "ab"},
      {"ab", Answer(206, "abcde"), FSE_HTTP, "ab"},
      {"ab", Answer(206, "c"), FSE_HTTP, "ab"},
      {"ab", Answer(200, "abcdef"), FSE_HTTP, "ab"},
      {"ab", Chunked(206, {"c"}), FSE_HTTP, "abc"},
      {"ab", Chunked(206, {"c", "def"}), FSE_HTTP, "abc"},
      {"ab", "HTTP/1.1 206 X\r\n\r\ncde", FSE_HTTP, "ab"},
      {"", "HTTP/1.1 200 X\r\n" + cut, FSE_HTTP, "abc"},
      {"XY", "HTTP/1.1 200 X\r\n" + cut, FSE_HTTP, "XY"},
      {"too long", "HTTP/1.1 206 X\r\n" + cut, FSE_HTTP, "too long"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.answer);
    ScriptedDownload download;
    download.folder.Write("part", row.held);
    download.StartFile(5, "part");
    download.Reply(row.answer);
    EXPECT_EQ(download.failure, row.error);
    EXPECT_THAT(download.saved, IsEmpty());
    EXPECT_EQ(download.Tree(), (FolderTree{{"part", row.left}}));
  }
}

TEST(ShareDownloadTest, AFileThatSomebodyElseWroteToIsNotSaved) {
  ScriptedDownload download;
  download.StartFile(5, "part");
  download.folder.Write("part", "other");
  download.Reply(Answer(206, "abcde"));
  EXPECT_TRUE(download.failure);
  EXPECT_THAT(download.saved, IsEmpty());
}

TEST(ShareDownloadTest, StagesItemsSkipsUnknownKindsAndReplacesNothing) {
  ScriptedDownload download;
  test::WriteTree(download.folder.Text(), {{"a.txt", "mine"}, {"d/", ""}, {"d/f", "mine"}});
  FileShareManifest manifest;
  manifest.AddFile("a.txt", SIZE_UNKNOWN);
  manifest.AddFile("odd", 1);
  manifest.item(1).type = static_cast<FileShareManifest::Type>(3);
  manifest.AddFolder("d", 3);
  download.Start(manifest);
  download.sender->Deliver(Answer(206, "abcde"));
  EXPECT_THAT(
      download.sender->TakeWritten(),
      AllOf(HasSubstr("GET /s/d HTTP"), Not(HasSubstr("odd")), Not(HasSubstr("Terrorist"))));
  download.Reply(Answer(200, TarEntry("d/f", "new") + TarEntry("other/f", "x") + TarEnd()));

  EXPECT_TRUE(download.finished);
  EXPECT_THAT(download.started,
              ElementsAre(AllOf(StartsWith(download.folder.Text("a.")), EndsWith(".tmp")),
                          StartsWith(download.folder.Text("d."))));
  EXPECT_EQ(download.Tree(), (FolderTree{{"a.txt", "mine"},
                                         {"a(1).txt", "abcde"},
                                         {"d/", ""},
                                         {"d/f", "mine"},
                                         {"d(1)/", ""},
                                         {"d(1)/f", "new"}}));
}

TEST(ShareDownloadTest, FailsWhereItCannotWriteAndDeletesNothing) {
  for (const char* chosen : {"mine", "missing/part"}) {
    ScriptedDownload download;
    download.folder.Write("mine/f", "x");
    download.StartFile(5, chosen);
    EXPECT_EQ(download.failure, FSE_FILE);
    EXPECT_EQ(download.Tree(), (FolderTree{{"mine/", ""}, {"mine/f", "x"}}));
  }
}

TEST(ShareDownloadTest, ADownloadStoppedAsAnItemStartsAsksTheSenderForNothing) {
  ScriptedDownload download;
  download.stop_at_start = true;
  download.StartFile(5);
  EXPECT_EQ(download.started.size(), 1u);
  EXPECT_EQ(download.sender, nullptr);
  EXPECT_FALSE(download.finished);
  EXPECT_FALSE(download.failure);
}

TEST(ShareDownloadTest, AFolderIsResumedOnlyWhenTheSenderTookTheListing) {
  std::string rest = TarEntry("d/f", "abcde");
  rest.replace(512, 5, std::string("cde\0\0", 5));
  for (const std::string& answer :
       {Answer(206, rest + TarEnd()), Answer(200, TarEntry("d/f", "abcde") + TarEnd())}) {
    ScriptedDownload download;
    download.folder.Write("part/d/f", "ab");
    download.StartFolder("part");
    EXPECT_THAT(download.sender->TakeWritten(),
                AllOf(HasSubstr("Terrorist: 1|d/f,2,"), Not(HasSubstr("Range"))));
    download.Reply(answer);
    EXPECT_EQ(download.Tree(), (FolderTree{{"d/", ""}, {"d/f", "abcde"}}));
  }
}

TEST(ShareDownloadTest, AFolderThatIsNotWholeIsNeitherSavedNorDeleted) {
  const std::pair<std::string, FileShareError> cases[] = {
      {Answer(404, "no"), FSE_NONE},
      {Answer(206, ""), FSE_HTTP},
      {Answer(206, TarEntry("d/")), FSE_HTTP},
      {Answer(200, std::string(512, 'x')), FSE_HTTP},
      // Cut off in a file that starts over: the listing was ignored, or could not name it.
      {Answer(200, TarEntry("d/f", "abcde").substr(0, 513)), FSE_HTTP},
      {Answer(206, TarEntry("d/g,h", "abcde").substr(0, 513)), FSE_HTTP},
  };
  for (const auto& [answer, error] : cases) {
    ScriptedDownload download;
    download.folder.Write("part/d/f", "ab");
    download.folder.Write("part/d/g,h", "abcde");
    const FolderTree before = download.Tree();
    download.StartFolder("part");
    download.Reply(answer);
    EXPECT_EQ(download.failure, error);
    EXPECT_EQ(download.Tree(), before);
  }
}

TEST(ShareDownloadTest, AFolderLeavesWhatElseTheChosenPathHolds) {
  const struct {
    FolderTree before;
    const char* chosen;
    FolderTree kept;
  } cases[] = {
      {{}, "d", {}},
      {{{"part", "a file"}}, "part", {{"part", "a file"}}},
      {{{"docs/", ""}, {"docs/mine", "x"}}, "docs", {{"docs/", ""}, {"docs/mine", "x"}}},
  };
  for (auto row : cases) {
    ScriptedDownload download;
    test::WriteTree(download.folder.Text(), row.before);
    download.StartFolder(row.chosen);
    download.Reply(Answer(206, TarEntry("d/f", "new") + TarEnd()));
    EXPECT_THAT(download.saved, ElementsAre(download.folder.Text("d")));
    row.kept.insert({{"d/", ""}, {"d/f", "new"}});
    EXPECT_EQ(download.Tree(), row.kept);
  }
}

// A sender whose offer was accepted could otherwise fill the disk.
TEST(ShareDownloadTest, AFolderTakesNoByteBeyondItsOfferedSize) {
  const std::string big(1 << 16, 'x');
  const std::string archive = TarEntry("d/a", "ab") + TarEntry("d/b", big) + TarEnd();
  const struct {
    uint32_t offered;
    std::string answer;
    FolderTree left;
  } cases[] = {
      {1, Answer(206, archive), {}},
      {2, Chunked(206, {archive.substr(0, 1500), archive.substr(1500)}), {{"d/a", "ab"}}},
      {3,
       Answer(206, TarEntry("d/a", "ab") + TarEntry("d/c", "") + TarEntry("d/b", "cd")),
       {{"d/a", "ab"}}},
  };
  for (const auto& [offered, answer, left] : cases) {
    SCOPED_TRACE(offered);
    ScriptedDownload download;
    download.StartFolder("part", "d", offered);
    download.Reply(answer);
    EXPECT_EQ(download.failure, FSE_HTTP);
    EXPECT_THAT(download.saved, IsEmpty());
    FolderTree written;
    for (const auto& [path, content] : download.Tree()) {
      if (!content.empty()) written[path.substr(path.find('/') + 1)] = content;
    }
    EXPECT_EQ(written, left);
  }
}

// Otherwise half a kilobyte on the wire would buy an inode, whatever the folder was offered at.
// Every kind of entry counts, also one that makes nothing: most of these do, to keep the test
// quick.
TEST(ShareDownloadTest, AFolderTakesNoEntryBeyondWhatItsOfferedSizeAllows) {
  constexpr size_t kAllowed = 65'536;  // For a folder offered at less than 512 bytes.
  const auto entry = [](size_t i) {
    const std::string number = std::to_string(i);
    if (i < 100) return TarEntry("d/" + number + (i % 2 == 0 ? "" : "/"));
    return TarEntry((i % 2 == 0 ? "other/" : "d/../") + number);
  };
  std::string archive = TarEntry("d/");
  for (size_t i = 1; i <= kAllowed; ++i) archive += entry(i);
  ScriptedDownload download;
  download.StartFolder("part", "d", 1);
  download.Reply(Answer(206, archive + TarEnd()));
  EXPECT_EQ(download.failure, FSE_HTTP);
  EXPECT_THAT(download.saved, IsEmpty());
}

TEST(ShareDownloadTest, AnArchiveWithoutTheFolderSavesNothing) {
  ScriptedDownload download;
  download.StartFolder();
  download.Reply(Answer(200, TarEntry("other/f", "x") + TarEnd()));
  EXPECT_EQ(download.failure, FSE_FILE);
}

TEST(TarRenameTest, TheTopFolderIsUnpackedUnderItsLocalName) {
  const test::TempFolder folder;
  base::TarStream archive;
  archive.RenameTopFolder("a:b", "a_b");
  archive.AddFilter("a_b/");
  ASSERT_TRUE(archive.Open(folder.Text(), /*read=*/false));
  const std::string bytes = TarEntry("a:b/") + TarEntry("a:b/f", "x") + TarEnd();
  archive.WriteAll(bytes.data(), bytes.size());
  EXPECT_EQ(test::ReadTree(folder.Text()), (FolderTree{{"a_b/", ""}, {"a_b/f", "x"}}));
}

}  // namespace
}  // namespace p2p
