#include <gmock/gmock.h>
#include <sys/stat.h>

#include <filesystem>

#include "http/tar_stream.h"
#include "tests/support/captured_log.h"
#include "tests/support/folder_tree.h"
#include "tests/support/other_user.h"
#include "tests/support/temp_folder.h"

namespace base {
namespace {

namespace fs = std::filesystem;
using test::FolderTree;
using testing::HasSubstr;
using testing::UnorderedElementsAre;

class TarLinksTest : public testing::Test {
 protected:
  TarLinksTest() {
    folder.Write("outside/secret", "old");
    fs::create_directory(folder.Text("root"));
  }

  bool Unpack(const std::string& entry, const ResumeListing& listing = {}) {
    const std::string archive = entry + test::TarEnd();
    stream.set_listing(listing);
    stream.Open(folder.Text("root"), /*read=*/false);
    stream.WriteAll(archive.data(), archive.size());
    return stream.complete();
  }

  test::CapturedLog log{LogSeverity::kError};
  const test::TempFolder folder;
  TarStream stream;
};

TEST_F(TarLinksTest, NoLinkInTheTargetLeadsAnEntryOutside) {
  fs::create_directory_symlink("../outside", folder.Text("root/door"));
  fs::create_symlink("../outside/secret", folder.Text("root/soft"));
  fs::create_symlink("../outside/new", folder.Text("root/dangling"));
  fs::create_symlink("../outside/newer", folder.Text("root/dangling(1)"));
  fs::create_hard_link(folder.Text("outside/secret"), folder.Text("root/hard"));

  for (const char* path : {"door/secret", "door/sub/", "door/", "dangling/"}) {
    EXPECT_FALSE(Unpack(test::TarEntry(path))) << path;
  }
  for (const char* path : {"soft", "hard"}) {
    EXPECT_FALSE(Unpack(test::TarEntry(path, "oldnew"), {{path, {.size = 3}}})) << path;
  }
  for (const char* path : {"soft", "hard", "dangling"}) {
    EXPECT_TRUE(Unpack(test::TarEntry(path, "evil"))) << path;
  }
  EXPECT_EQ(test::ReadTree(folder.Text("outside/")), (FolderTree{{"secret", "old"}}));
  for (const char* path : {"root/soft(1)", "root/hard", "root/dangling(2)"}) {
    EXPECT_EQ(folder.Read(path), "evil");
  }
}

TEST_F(TarLinksTest, TheProducerTakesOnlyFilesAndFoldersOfTheExactName) {
  folder.Write("root/a/plain", "1");
  // Only Windows forbids a colon.
  folder.Write("root/a/at 10:30", "3");
  folder.Write("root/A/private", "2");
  fs::create_directory_symlink("../../outside", folder.Text("root/a/door"));
  fs::create_symlink("../../outside/secret", folder.Text("root/a/soft"));
  ASSERT_EQ(mkfifo(folder.Text("root/a/pipe").c_str(), 0600), 0);
  fs::copy_file(folder.Text("root/a/plain"), folder.Text("root/a/") + "back\\slash");

  stream.AddFilter("a/");
  ASSERT_TRUE(stream.Open(folder.Text("root"), /*read=*/true));
  const std::string archive = test::ReadArchive(stream);
  // Four entries, the list of what is left out, and the end.
  EXPECT_EQ(archive.size(), (7 + 2 + 2) * 512u);
  for (const char* name : {"a/plain", "a/at 10:30", "a/back\\slash"}) {
    EXPECT_THAT(archive, HasSubstr(name));
  }
  EXPECT_THAT(stream.left_out().paths(), UnorderedElementsAre("a/door", "a/soft", "a/pipe"));
  for (const char* name : {"a/door", "a/soft", "a/pipe"}) EXPECT_THAT(log.text(), HasSubstr(name));

  // And the receiver hears of them.
  TarStream unpacker;
  unpacker.AddFilter("a/");
  ASSERT_TRUE(unpacker.Open(folder.Text("copy"), /*read=*/false));
  unpacker.WriteAll(archive.data(), archive.size());
  EXPECT_TRUE(unpacker.complete());
  EXPECT_THAT(unpacker.left_out().paths(), UnorderedElementsAre("a/door", "a/soft", "a/pipe"));
  EXPECT_EQ(
      test::ReadTree(folder.Text("copy/")),
      (FolderTree{{"a/", ""}, {"a/plain", "1"}, {"a/at 10:30", "3"}, {"a/back\\slash", "1"}}));
}

// Another user who could write into the folder may have left a file or a folder there: what is
// written to it they could read or change. Theirs stays as it is, beside what arrives.
TEST_F(TarLinksTest, NothingOfAnotherUserIsAppendedToReplacedOrEntered) {
  if (!test::CanGiveAway()) GTEST_SKIP() << "only root can give a file to another user";
  const std::string theirs = folder.Write("root/theirs", "old");
  ASSERT_TRUE(test::GiveAway(theirs, 0666));
  fs::create_directory(folder.Text("root/their folder"));
  ASSERT_TRUE(test::GiveAway(folder.Text("root/their folder"), 0777));

  // No earlier attempt of ours, though it is no larger than the entry.
  EXPECT_TRUE(Unpack(test::TarEntry("theirs", "newer")));
  // Listed as held, so only the tail comes.
  std::string tail = test::TarEntry("theirs", "oldnew");
  tail.replace(512, 6, std::string("new\0\0\0", 6));
  EXPECT_FALSE(Unpack(tail, {{"theirs", {.size = 3}}}));
  EXPECT_FALSE(Unpack(test::TarEntry("their folder/f", "new")));
  EXPECT_EQ(test::ReadTree(folder.Text("root/")),
            (FolderTree{{"their folder/", ""}, {"theirs", "old"}, {"theirs(1)", "newer"}}));
  struct stat status;
  ASSERT_EQ(stat(theirs.c_str(), &status), 0);
  EXPECT_EQ(status.st_uid, test::kOtherUser);
}

// Permissions would not stop root, so the file goes after the folder has been listed.
TEST_F(TarLinksTest, AnUnreadableFileIsSkippedAndReported) {
  const std::string path = folder.Write("root/fleeting", "1");
  ASSERT_TRUE(stream.Open(folder.Text("root"), /*read=*/true));
  fs::remove(path);
  EXPECT_EQ(test::ReadArchive(stream),
            test::TarEntry(":left-out", std::string("fleeting\0", 9)) + test::TarEnd());
  EXPECT_THAT(stream.left_out().paths(), testing::ElementsAre("fleeting"));
  EXPECT_THAT(log.text(), HasSubstr("fleeting"));
}

TEST_F(TarLinksTest, AFileThatIsTooLargeOrShrinksFailsTheRead) {
  const std::string path = folder.Write("root/f", "");
  for (const uint64_t size : {uint64_t{1} << 32, uint64_t{1000}}) {
    fs::resize_file(path, size);
    ASSERT_TRUE(stream.Open(folder.Text("root"), /*read=*/true));
    char block[512];
    EXPECT_EQ(stream.ReadAll(block, sizeof block) == StreamResult::kSuccess, size == 1000);
    fs::resize_file(path, 10);
    EXPECT_EQ(stream.ReadAll(block, sizeof block), StreamResult::kError);
    EXPECT_FALSE(stream.complete());
  }
}

}  // namespace
}  // namespace base
