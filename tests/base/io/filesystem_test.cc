#include "base/io/filesystem.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "base/io/app_folders.h"
#include "base/io/directory_iterator.h"
#include "base/io/file_time.h"
#include "tests/support/temp_folder.h"

namespace base {
namespace {

using namespace std::string_view_literals;
using testing::ElementsAre;
using testing::Pair;
using testing::StartsWith;

TEST(PathnameTest, SplitsAtEitherSlashAndTheLastDot) {
  const struct {
    const char *text, *parent, *folder_name, *basename, *extension;
  } cases[] = {{"C:\\a\\b.txt", "C:\\", "a\\", "b", ".txt"},
               {".profile", "", "", ".profile", ""},
               {"a/b/", "a/", "b/", "", ""},
               {"/x.tar.gz", "", "/", "x.tar", ".gz"},
               {"a.d\\b.d/c", "a.d\\", "b.d/", "c", ""}};
  for (const auto& c : cases) {
    const Pathname path(c.text);
    EXPECT_EQ(path.pathname(), c.text);
    EXPECT_EQ(path.parent_folder(), c.parent);
    EXPECT_EQ(path.folder_name(), c.folder_name);
    EXPECT_EQ(path.basename(), c.basename);
    EXPECT_EQ(path.extension(), c.extension);
  }
}

TEST(PathnameTest, IsBuiltPieceByPiece) {
  Pathname path("old.name");
  path.SetFolderDelimiter('\\');
  path.SetFolder("C:");
  path.AppendFolder("a/");
  path.AppendPathname(Pathname("b/c d"));
  path.SetExtension("txt");
  EXPECT_EQ(path.pathname(), "C:\\a/b/c d.txt");
  path.Normalize();
  EXPECT_EQ(path.pathname(), "C:\\a\\b\\c d.txt");
  EXPECT_EQ(path.url(), "file%3A%2F%2FC%7C%2Fa%2Fb%2Fc+d.txt");
  path.SetPathname(path.folder());
  EXPECT_EQ(path.pathname(), "C:\\a\\b\\");
}

TEST(FileTimeTest, Converts) {
  constexpr CalendarTime kLeapDay = {2040, 2, 3, 29, 23, 59, 58};
  EXPECT_EQ(UnixTimeToSystemTime(2'214'172'798), kLeapDay);
  EXPECT_EQ(SystemTimeToUnixTime(kLeapDay), 2'214'172'798);
  EXPECT_EQ(UnixTimeToSystemTime(-1), (CalendarTime{1969, 12, 3, 31, 23, 59, 59}));
  EXPECT_EQ(FileTimeToUnixTime(116'444'736'019'999'999), 1);
  EXPECT_EQ(UnixTimeToFileTime(1), 116'444'736'010'000'000u);
}

class FilesystemTest : public testing::Test {
 protected:
  Pathname Path(std::string_view relative) const { return folder_.Path(relative); }

  test::TempFolder folder_;
};

TEST_F(FilesystemTest, CreatesFoldersWithTheirParents) {
  folder_.Write("file", "abc");
  EXPECT_TRUE(Filesystem::CreateFolder(Path("a/b/c/")));
  EXPECT_TRUE(Filesystem::CreateFolder(Path("a/b/")));
  EXPECT_TRUE(Filesystem::IsFolder(Path("a/b/c")));
  for (const char* bad : {"new/name", "file/", "file/below/"}) {
    EXPECT_FALSE(Filesystem::CreateFolder(Path(bad))) << bad;
  }
  EXPECT_FALSE(Filesystem::FileExists(Path("new")));
  EXPECT_FALSE(Filesystem::CreateFolder(Pathname("no-such-relative-folder", "")));
  EXPECT_FALSE(Filesystem::IsFolder(Path("file")));
  EXPECT_EQ(Filesystem::GetFileSize(Path("file")), 3u);
  EXPECT_EQ(Filesystem::GetFileSize(Path("new")), std::nullopt);
  EXPECT_EQ(Filesystem::OpenFile(Path("new"), "rb")->GetState(), StreamState::kClosed);
}

TEST_F(FilesystemTest, ListsAFolder) {
  folder_.Write("top/a.txt", "abc");
  folder_.Write("top/sub/deeper", "x");
  std::map<std::string, uint64_t> sizes;
  DirectoryIterator entry;
  for (bool more = entry.Iterate(Path("top")); more; more = entry.Next()) {
    sizes[entry.Name()] = entry.FileSize();
    EXPECT_EQ(entry.IsDirectory(), entry.Name() != "a.txt");
    EXPECT_EQ(entry.Path(), Path("top/" + entry.Name()));
  }
  EXPECT_FALSE(entry.failed());
  EXPECT_THAT(sizes, ElementsAre(Pair(".", 0), Pair("..", 0), Pair("a.txt", 3), Pair("sub", 0)));

  EXPECT_FALSE(entry.Iterate(Path("missing/")));
  EXPECT_TRUE(entry.failed());
  EXPECT_FALSE(entry.Next());
}

TEST_F(FilesystemTest, DeletesAWholeTreeAndNothingElse) {
  for (const char* name : {"tree/!first", "tree/.hidden", "tree/a/b/c", "tree2"})
    folder_.Write(name, "x");
  EXPECT_TRUE(Filesystem::DeleteFile(Path("tree/")));
  EXPECT_FALSE(folder_.Exists("tree"));
  EXPECT_TRUE(Filesystem::DeleteFile(Path("tree2")));
  EXPECT_FALSE(Filesystem::DeleteFile(Path("tree2")));
}

TEST_F(FilesystemTest, CopyingAndMovingReplaceNothing) {
  folder_.Write("a", "first");
  folder_.Write("b", "second");
  EXPECT_FALSE(Filesystem::CopyFile(Path("a"), Path("b")));
  EXPECT_FALSE(Filesystem::MoveFile(Path("a"), Path("b")));
  EXPECT_EQ(folder_.Read("b"), "second");
  EXPECT_TRUE(Filesystem::CopyFile(Path("a"), Path("c")));
  EXPECT_TRUE(Filesystem::MoveFile(Path("c"), Path("d")));
  EXPECT_EQ(folder_.Read("d"), "first");
  EXPECT_TRUE(folder_.Exists("a"));
  EXPECT_FALSE(folder_.Exists("c"));
}

TEST_F(FilesystemTest, MovesAFolderAnywhereButIntoItself) {
  folder_.Write("a/sub/file", "x");
  ASSERT_TRUE(Filesystem::CreateFolder(Path("empty/")));
  for (const char* bad : {"empty", "a", "a/new", "empty/../a/new/deeper/"}) {
    EXPECT_FALSE(Filesystem::MoveFile(Path("a"), Path(bad))) << bad;
  }
  EXPECT_FALSE(folder_.Exists("a/new"));
  EXPECT_TRUE(Filesystem::MoveFile(Path("a"), Path("ab")));
  EXPECT_TRUE(Filesystem::MoveFolder(Path("ab/"), Path("no/parents/yet/")));
  EXPECT_EQ(folder_.Read("no/parents/yet/sub/file"), "x");
  EXPECT_FALSE(folder_.Exists("ab"));
}

TEST_F(FilesystemTest, NumbersANameThatIsTaken) {
  folder_.Write("report.txt", "kept");
  folder_.Write("report(1).txt/inside", "");
  Pathname path = Path("report.txt");
  ASSERT_TRUE(CreateUniqueFile(&path, false, "unused"));
  EXPECT_EQ(path, Path("report(2).txt"));
  for (int number = 2; number <= 99; ++number) {
    path = Path("report.txt");
    ASSERT_TRUE(CreateUniqueFile(&path, true));
    EXPECT_EQ(path.basename(), "report(" + std::to_string(number) + ")");
  }
  for (const char* name : {"report.txt", "missing/report.txt"}) {
    path = Path(name);
    EXPECT_FALSE(CreateUniqueFile(&path, true)) << name;
    EXPECT_EQ(path, Path(name));
  }
  EXPECT_FALSE(CreateEmptyFile(Path("report.txt")));
  EXPECT_TRUE(CreateEmptyFile(Path("other.txt")));
  EXPECT_EQ(folder_.Read("report.txt"), "kept");
}

// A number must not push a name past what a folder can hold, where it could never be looked up.
TEST_F(FilesystemTest, ShortensALongNameForItsNumberAtACharacterBoundary) {
  const auto emojis = [](int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += "\xF0\x9F\x8E\x89";
    return text;
  };
  struct Case {
    std::string name;
    std::string numbered;  // With "(1)".
  };
  std::vector<Case> cases = {
      {std::string(249, 'a') + ".txt", std::string(248, 'a') + "(1).txt"},
      {std::string(253, 'a'), std::string(252, 'a') + "(1)"},
      {std::string(250, 'a') + ".t", std::string(250, 'a') + "(1).t"},
      // A last dot near the front leaves almost nothing of the base to give way.
      {"Dr. " + std::string(251, 'w'), "(1). " + std::string(250, 'w')},
      {"a." + std::string(252, 'x'), "(1)." + std::string(251, 'x')},
  };
  // One byte too many takes a whole character of four. Windows counts these as two units each.
  if (Pathname::DefaultFolderDelimiter() == '/') {
    cases.push_back({"a" + emojis(62) + ".txt", "a" + emojis(61) + "(1).txt"});
  }
  for (const auto& [name, numbered] : cases) {
    SCOPED_TRACE(numbered);
    ASSERT_TRUE(CreateEmptyFile(Path(name)));
    std::string next = numbered;
    for (const char number : {'1', '2'}) {
      next[next.rfind('(') + 1] = number;
      Pathname path = Path(name);
      ASSERT_TRUE(CreateUniqueFile(&path, /*create_empty=*/true));
      EXPECT_EQ(path.filename(), next);
      EXPECT_TRUE(Filesystem::FileExists(path));
    }
  }
}

TEST_F(FilesystemTest, MakesUpAMissingNameAndFolder) {
  for (const bool create : {false, true}) {
    Pathname path;
    ASSERT_TRUE(CreateUniqueFile(&path, create, "~part"));
    EXPECT_THAT(path.filename(), StartsWith("~part"));
    EXPECT_TRUE(Filesystem::IsTemporaryPath(path));
    EXPECT_EQ(Filesystem::DeleteFile(path), create);
  }
  Pathname temporary;
  ASSERT_TRUE(Filesystem::GetTemporaryFolder(&temporary, false));
  std::string sibling = temporary.pathname();
  sibling.back() = '2';
  EXPECT_FALSE(Filesystem::IsTemporaryPath(Pathname(sibling)));

  folder_.Write("file", "");
  EXPECT_TRUE(Filesystem::GetTemporaryFolder(&temporary, true, Path("").folder_name() + "new"));
  EXPECT_TRUE(folder_.Exists("new"));
  EXPECT_FALSE(Filesystem::GetTemporaryFolder(&temporary, true, Path("").folder_name() + "file"));
}

TEST_F(FilesystemTest, CleansOnlyTheApplicationsTemporaryFolder) {
  Pathname path;
  ASSERT_FALSE(GetAppTempFolder(&path, false));
  std::string organization = Path("").folder_name();
  organization.pop_back();
  SetOrganizationName(organization);
  EXPECT_FALSE(CleanAppTempFolder());

  folder_.Write("other/file", "");
  SetApplicationName("app");
  EXPECT_TRUE(GetAppTempFolder(&path, true, "cache"));
  EXPECT_TRUE(folder_.Exists("app/cache"));
  EXPECT_TRUE(CleanAppTempFolder());
  EXPECT_FALSE(folder_.Exists("app"));
  EXPECT_TRUE(folder_.Exists("other/file"));
  SetApplicationName("");
  SetOrganizationName("");
}

TEST(FileNameTest, NoAllowedNameLeadsOutOfItsFolder) {
  for (const std::string_view name : {""sv, "."sv, ".."sv, "a/b"sv, "..\\b"sv, "a\0b"sv}) {
    EXPECT_FALSE(Filesystem::IsAllowedName(name)) << name;
  }
  EXPECT_FALSE(Filesystem::IsAllowedName(std::string(256, 'a')));
  EXPECT_TRUE(Filesystem::IsAllowedName("..a \xC3\xA4.txt"));
}

}  // namespace
}  // namespace base
