#include "base/io/filesystem.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <map>

#include "base/io/app_folders.h"
#include "base/io/directory_iterator.h"
#include "base/io/stream_adapter.h"
#include "tests/support/other_user.h"
#include "tests/support/temp_folder.h"

namespace base {
namespace {

using testing::ElementsAre;
using testing::Pair;

constexpr int64_t kIn2033 = 2'000'000'000;

class ScopedVariable {
 public:
  ScopedVariable(const char* name, const std::string& value) : name_(name) {
    if (const char* previous = std::getenv(name)) previous_ = previous;
    setenv(name, value.c_str(), 1);
    tzset();
  }
  ~ScopedVariable() {
    previous_ ? setenv(name_, previous_->c_str(), 1) : unsetenv(name_);
    tzset();
  }

 private:
  const char* const name_;
  std::optional<std::string> previous_;
};

void SetModifyTime(const std::string& path, int64_t seconds) {
  const timespec times[] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

class LinuxFilesystemTest : public testing::Test {
 protected:
  LinuxFilesystemTest() {
    folder_.Write("outside/precious", "kept");
    folder_.Write("tree/sub/file", "content");
    Link("outside", "tree/link");
  }

  void Link(std::string_view target, std::string_view name) {
    ASSERT_EQ(symlink(folder_.Text(target).c_str(), folder_.Text(name).c_str()), 0);
  }

  test::TempFolder folder_;
};

TEST_F(LinuxFilesystemTest, TellsKindsApartWithoutFollowing) {
  ASSERT_EQ(mkfifo(folder_.Text("tree/pipe").c_str(), 0600), 0);
  folder_.Write("tree/back\\slash", "");
  std::map<std::string, FileKind> kinds;
  DirectoryIterator entry;
  for (bool more = entry.Iterate(folder_.Path("tree/")); more; more = entry.Next()) {
    if (entry.IsDots()) continue;
    kinds[entry.Name()] = entry.Kind();
    EXPECT_EQ(entry.Info().value().kind, entry.Kind());
    EXPECT_EQ(Filesystem::GetFileInfo(entry.Path(), Links::kDoNotFollow).value().kind,
              entry.Kind());
  }
  EXPECT_THAT(kinds,
              ElementsAre(Pair("back\\slash", FileKind::kFile), Pair("link", FileKind::kLink),
                          Pair("pipe", FileKind::kSpecial), Pair("sub", FileKind::kFolder)));
  const Pathname link = folder_.Path("tree/link/");
  EXPECT_EQ(Filesystem::GetFileInfo(link, Links::kDoNotFollow).value().kind, FileKind::kLink);
  EXPECT_TRUE(Filesystem::IsFolder(link));
  EXPECT_FALSE(Filesystem::CopyFile(folder_.Path("tree/pipe"), folder_.Path("copy")));
}

TEST_F(LinuxFilesystemTest, DeletingNeverFollowsALink) {
  Link("outside", "link");
  folder_.Write("tree/odd\\/file", "");
  EXPECT_TRUE(Filesystem::DeleteFile(folder_.Path("link/")));
  EXPECT_TRUE(Filesystem::DeleteFile(folder_.Path("tree")));
  EXPECT_FALSE(folder_.Exists("link") || folder_.Exists("tree"));
  EXPECT_EQ(folder_.Read("outside/precious"), "kept");
}

TEST_F(LinuxFilesystemTest, AUniqueFileIsNotCreatedThroughADanglingLink) {
  Link("outside/planted", "name");
  for (const bool create : {false, true}) {
    Pathname path = folder_.Path("name");
    ASSERT_TRUE(CreateUniqueFile(&path, create));
    EXPECT_EQ(path.filename(), "name(1)");
  }
  EXPECT_FALSE(folder_.Exists("outside/planted"));
}

// Another user who may write to the file could read what we write, and change it behind our back.
TEST_F(LinuxFilesystemTest, AFileOfAnotherUserIsNeverOpenedAsOurOwn) {
  if (!test::CanGiveAway()) GTEST_SKIP() << "only root can give a file to another user";
  const std::string theirs = folder_.Write("theirs", "old");
  ASSERT_TRUE(test::GiveAway(theirs, 0666));
  EXPECT_FALSE(Filesystem::GetFileInfo(Pathname(theirs)).value().own);
  EXPECT_TRUE(Filesystem::GetFileInfo(folder_.Path("outside/precious")).value().own);
  for (const char* mode : {"rbn", "ab+n", "wbn", "w+np"}) {
    FileStream file;
    int error = 0;
    EXPECT_FALSE(file.Open(theirs, mode, &error)) << mode;
    EXPECT_EQ(error, EACCES) << mode;
    // Without the letter it is an ordinary file, whoever owns it.
    EXPECT_TRUE(file.Open(theirs, "rb")) << mode;
  }
  EXPECT_EQ(folder_.Read("theirs"), "old");
}

// Each call would otherwise leave a folder behind where somebody else holds the usual name.
TEST_F(LinuxFilesystemTest, ThePrivateTemporaryFolderIsChosenOnceAndAFreshOneGoesWhenEmpty) {
  const ScopedVariable temporary("TMPDIR", folder_.Text("tmp"));
  ASSERT_EQ(mkdir(folder_.Text("tmp").c_str(), 01777), 0);
  const std::string usual = folder_.Text("tmp/vorkatel-" + std::to_string(geteuid()));
  ASSERT_EQ(mkdir(usual.c_str(), 0777), 0);
  ASSERT_EQ(chmod(usual.c_str(), 0777), 0);  // Whoever may enter it, it is not ours alone.
  Pathname first;
  Pathname again;
  ASSERT_TRUE(Filesystem::GetPrivateTemporaryFolder(&first));
  ASSERT_TRUE(Filesystem::GetPrivateTemporaryFolder(&again));
  EXPECT_EQ(again, first);
  EXPECT_NE(first.pathname(), usual + '/');

  Filesystem::ReleasePrivateTemporaryFolder(first);
  EXPECT_FALSE(Filesystem::FileExists(first));
  ASSERT_TRUE(Filesystem::GetPrivateTemporaryFolder(&again));
  EXPECT_EQ(again, first);
  test::WriteFile(first.pathname() + "item", "x");
  Filesystem::ReleasePrivateTemporaryFolder(first);
  EXPECT_TRUE(Filesystem::FileExists(first));
  EXPECT_EQ(test::ReadFile(first.pathname() + "item"), "x");

  // Where anybody may swap what the temporary folder holds, there is none.
  ASSERT_EQ(chmod(folder_.Text("tmp").c_str(), 0777), 0);
  EXPECT_FALSE(Filesystem::GetPrivateTemporaryFolder(&again));
}

TEST_F(LinuxFilesystemTest, MovesATreeToAnotherVolumeAsItIs) {
  const ScopedVariable in_memory("TMPDIR", "/dev/shm");
  const test::TempFolder other;
  const std::string file = folder_.Text("tree/sub/file");
  ASSERT_TRUE(link(file.c_str(), other.Text("probe").c_str()) != 0 && errno == EXDEV)
      << "This test needs /dev/shm to be a volume of its own";
  SetModifyTime(file, kIn2033);
  ASSERT_EQ(chmod(file.c_str(), 0700), 0);

  other.Write("taken", "kept");
  EXPECT_FALSE(Filesystem::MoveFile(Pathname(file), other.Path("taken")));
  EXPECT_EQ(other.Read("taken"), "kept");

  EXPECT_TRUE(Filesystem::MoveFile(folder_.Path("tree"), other.Path("tree")));
  EXPECT_FALSE(folder_.Exists("tree"));
  EXPECT_EQ(other.Read("tree/sub/file"), "content");
  EXPECT_EQ(FileStream::GetModifyTime(other.Text("tree/sub/file")), kIn2033);
  EXPECT_EQ(access(other.Text("tree/sub/file").c_str(), X_OK), 0);
  EXPECT_EQ(Filesystem::GetFileInfo(other.Path("tree/link"), Links::kDoNotFollow).value().kind,
            FileKind::kLink);
  EXPECT_EQ(folder_.Read("outside/precious"), "kept");
}

TEST_F(LinuxFilesystemTest, ReportsSizesBeyond32BitsAndLocalTimes) {
  constexpr uint64_t kSize = (uint64_t{5} << 30) + 1;  // Sparse, so it takes no room.
  const std::string path = folder_.Text("tree/sub/file");
  FileStream file;
  ASSERT_TRUE(file.Open(path, "r+b") && file.SetPosition(kSize - 1));
  file.WriteAll("x", 1);
  EXPECT_EQ(file.GetPosition(), kSize);
  EXPECT_EQ(file.GetSize(), kSize);
  EXPECT_EQ(Filesystem::GetFileSize(Pathname(path)), kSize);
  SetModifyTime(path, kIn2033);
  EXPECT_EQ(file.GetModifyTime(), kIn2033);

  const ScopedVariable two_hours_east("TZ", "XXX-2");
  DirectoryIterator entry;
  ASSERT_TRUE(entry.Iterate(folder_.Path("tree/sub/")));
  while (entry.IsDots()) ASSERT_TRUE(entry.Next());
  int64_t created = 0;
  EXPECT_EQ(entry.FileSize(), kSize);
  EXPECT_EQ(entry.FileTime(&created), kIn2033 + 7200);
  EXPECT_EQ(created, entry.Info().value().create_time + 7200);
}

TEST_F(LinuxFilesystemTest, KeepsApplicationDataInTheUsersFolder) {
  const ScopedVariable data_home("XDG_DATA_HOME", folder_.Text("data"));
  SetApplicationName("app");
  Pathname path;
  EXPECT_TRUE(GetAppDataFolder(&path, /*per_user=*/true));
  EXPECT_EQ(path, folder_.Path("data/app/"));
  EXPECT_TRUE(Filesystem::IsFolder(path));
  SetApplicationName("");
}

TEST_F(LinuxFilesystemTest, SaysSoWhenThereIsNoTemporaryFolder) {
  const ScopedVariable temporary("TMPDIR", "/dev/null/none");
  Pathname path;
  testing::internal::CaptureStdout();
  const bool created = CreateUniqueFile(&path, /*create_empty=*/true);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Get temp failed\n");
  EXPECT_FALSE(created);
}

TEST(LinuxFileStreamTest, AFullDiskThatShowsOnlyAtCloseIsReported) {
  for (const size_t buffer_size : {0, 100}) {
    auto file = std::make_unique<FileStream>(buffer_size);
    ASSERT_TRUE(file->Open("/dev/full", "wb"));
    StreamAdapterInterface stream(std::move(file));
    EXPECT_EQ(stream.WriteAll("abc", 3), StreamResult::kSuccess);
    EXPECT_EQ(stream.GetWriteError(), 0);
    stream.Close();
    EXPECT_EQ(stream.GetWriteError(), ENOSPC);
  }
}

TEST(LinuxFileStreamTest, AFullDiskFailsAFlushAndALargeWrite) {
  FileStream file;
  ASSERT_TRUE(file.Open("/dev/full", "wb"));
  file.WriteAll("abc", 3);
  EXPECT_FALSE(file.Flush());
  const std::string large(1 << 20, 'x');
  int error = 0;
  EXPECT_EQ(file.WriteAll(large.data(), large.size(), nullptr, &error), StreamResult::kError);
  EXPECT_EQ(error, ENOSPC);
  ASSERT_TRUE(file.Open("/dev/null", "wb"));
  EXPECT_EQ(file.GetWriteError(), 0);
}

}  // namespace
}  // namespace base
