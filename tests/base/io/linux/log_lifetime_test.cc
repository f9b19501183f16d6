/*
 * Checks the log file from the start of a process to its end, which takes a new process for each
 * test. The parent half of a test prepares a folder and calls RunInFreshProcess inside
 * EXPECT_EXIT, whose child replaces itself with this same program, filtered to the same test.
 * There the environment variable makes InFreshProcess true, so the first branch does its part and
 * exits before the parent half is reached. The parent then judges the exit code, stderr and the
 * folder.
 */
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>

#include "base/io/log.h"
#include "tests/support/temp_folder.h"

namespace base {
namespace {

using testing::ExitedWithCode;
using testing::MatchesRegex;

constexpr char kFolderVariable[] = "VORKATEL_LOG_TEST_FOLDER";

// Starts this program anew in `folder`, to run nothing but the test `name` below.
void RunInFreshProcess(const test::TempFolder& folder, const std::string& name) {
  // The working folder survives exec, and the parent looks for vorkatel.log in this one.
  if (chdir(folder.Text().c_str()) != 0) std::abort();
  setenv(kFolderVariable, folder.Text().c_str(), 1);
  const std::string filter = "--gtest_filter=LogLifetimeTest." + name;
  // execl returns only on failure. The statement under EXPECT_EXIT then ends without an exit, and
  // the test fails.
  execl("/proc/self/exe", "base_test", filter.c_str(), "--gtest_brief=1", nullptr);
}

bool InFreshProcess() { return std::getenv(kFolderVariable) != nullptr; }

TEST(LogLifetimeTest, LoadingCreatesTheFileForErrorsOnly) {
  if (InFreshProcess()) {
    LOG(kInfo) << "information";
    LOG(kWarning) << "warning";
    LOG(kError) << "error";
    _exit(0);  // As in a crash, nothing gets the chance to flush.
  }
  const test::TempFolder folder;
  folder.Write("vorkatel.log", "from the last run\n");
  const std::string stamp = R"(\[[0-9]{3}:[0-9]{3}\] )";
  const std::string warning = stamp + "Warning\\(log_lifetime_test.cc:[0-9]+\\): warning\n";
  const std::string error = stamp + "Error\\(log_lifetime_test.cc:[0-9]+\\): error\n";
  // The pattern must match the whole of stderr, so the information record may not show up there.
  EXPECT_EXIT(RunInFreshProcess(folder, "LoadingCreatesTheFileForErrorsOnly"), ExitedWithCode(0),
              MatchesRegex(warning + error));
  EXPECT_THAT(folder.Read("vorkatel.log"), MatchesRegex(error));
}

TEST(LogLifetimeTest, ALinkInPlaceOfTheFileIsNeitherFollowedNorReplaced) {
  if (InFreshProcess()) {
    LOG(kError) << "error";
    _exit(0);
  }
  const test::TempFolder folder;
  folder.Write("victim", "ORIGINAL");
  ASSERT_EQ(symlink(folder.Text("victim").c_str(), folder.Text("vorkatel.log").c_str()), 0);
  EXPECT_EXIT(RunInFreshProcess(folder, "ALinkInPlaceOfTheFileIsNeitherFollowedNorReplaced"),
              ExitedWithCode(0), testing::HasSubstr("error"));
  EXPECT_EQ(folder.Read("victim"), "ORIGINAL");
  struct stat status = {};
  // lstat looks at the link itself, where stat would report the file it leads to.
  ASSERT_EQ(lstat(folder.Text("vorkatel.log").c_str(), &status), 0);
  EXPECT_TRUE(S_ISLNK(status.st_mode));
}

// A second name of somebody's file would have it emptied; a pipe would hand the records to whoever
// reads it, and stop the host once it is full.
TEST(LogLifetimeTest, NeitherASecondNameNorAPipeInPlaceOfTheFileIsOpened) {
  if (InFreshProcess()) {
    LOG(kError) << "error";
    const std::string log = std::string(std::getenv(kFolderVariable)) + "/vorkatel.log";
    struct stat status = {};
    // Both halves of the test come here. With the second name there is no pipe to look into, and
    // the parent checks the victim instead.
    if (lstat(log.c_str(), &status) != 0 || !S_ISFIFO(status.st_mode)) _exit(0);
    // Without O_NONBLOCK this would wait for a writer. One byte read means that a record went into
    // the pipe, and the exit code 1 tells the parent.
    const int pipe = open(log.c_str(), O_RDONLY | O_NONBLOCK);
    char byte = 0;
    _exit(pipe >= 0 && read(pipe, &byte, 1) == 1 ? 1 : 0);
  }
  const test::TempFolder folder;
  folder.Write("victim", "ORIGINAL");
  ASSERT_EQ(link(folder.Text("victim").c_str(), folder.Text("vorkatel.log").c_str()), 0);
  EXPECT_EXIT(RunInFreshProcess(folder, "NeitherASecondNameNorAPipeInPlaceOfTheFileIsOpened"),
              ExitedWithCode(0), testing::HasSubstr("error"));
  EXPECT_EQ(folder.Read("victim"), "ORIGINAL");

  const test::TempFolder piped;
  ASSERT_EQ(mkfifo(piped.Text("vorkatel.log").c_str(), S_IRUSR | S_IWUSR), 0);
  EXPECT_EXIT(RunInFreshProcess(piped, "NeitherASecondNameNorAPipeInPlaceOfTheFileIsOpened"),
              ExitedWithCode(0), testing::HasSubstr("error"));
}

// Whether a descriptor of this process leads to the file at `path`.
bool HoldsOpen(const std::string& path) {
  struct stat file = {};
  if (stat(path.c_str(), &file) != 0) return false;
  for (int descriptor = 0; descriptor < 1024; ++descriptor) {
    struct stat open = {};
    if (fstat(descriptor, &open) == 0 && open.st_dev == file.st_dev && open.st_ino == file.st_ino) {
      return true;
    }
  }
  return false;
}

// Somebody else put the file where others may write, and may read it, or fill it with records of
// their own.
TEST(LogLifetimeTest, AnotherUsersFileIsNeitherEmptiedNorKeptOpenNorWritten) {
  if (InFreshProcess()) {
    LOG(kError) << "error";
    _exit(HoldsOpen(std::string(std::getenv(kFolderVariable)) + "/vorkatel.log") ? 1 : 0);
  }
  if (geteuid() != 0) GTEST_SKIP() << "only root can give a file to somebody else";
  const test::TempFolder folder;
  const std::string log = folder.Write("vorkatel.log", "ORIGINAL");
  constexpr uid_t kSomebodyElse = 65534;
  ASSERT_EQ(chown(log.c_str(), kSomebodyElse, kSomebodyElse), 0);
  ASSERT_EQ(chmod(log.c_str(), 0666), 0);
  EXPECT_EXIT(RunInFreshProcess(folder, "AnotherUsersFileIsNeitherEmptiedNorKeptOpenNorWritten"),
              ExitedWithCode(0), testing::HasSubstr("error"));
  EXPECT_EQ(folder.Read("vorkatel.log"), "ORIGINAL");
}

TEST(LogLifetimeTest, ANewFileIsForItsOwnerOnly) {
  if (InFreshProcess()) _exit(0);
  const test::TempFolder folder;
  EXPECT_EXIT(RunInFreshProcess(folder, "ANewFileIsForItsOwnerOnly"), ExitedWithCode(0), "");
  struct stat status = {};
  ASSERT_EQ(stat(folder.Text("vorkatel.log").c_str(), &status), 0);
  // Only the nine permission bits count, and they must come to 0600. The child logged nothing, so
  // loading alone made the file.
  EXPECT_EQ(status.st_mode & ACCESSPERMS, S_IRUSR | S_IWUSR);
}

// Stays zero unless the busy thread runs, which keeps the destructor below idle in every other
// process.
std::atomic<int> records_written = 0;

// Runs after every destructor of a static object, and lets the other thread go on for a while.
[[gnu::destructor]] void LogAfterTheEnd() {
  if (records_written == 0) return;
  // With 40 records at this point it waits for 140, which shows the thread still logging after the
  // static objects are gone.
  for (const int goal = records_written + 100; records_written < goal;) std::this_thread::yield();
  LOG(kError) << "last words";
}

TEST(LogLifetimeTest, ThreadsMayLogWhileTheProcessExits) {
  if (InFreshProcess()) {
    std::thread([] {
      for (;; ++records_written) LOG(kError) << "busy";
    }).detach();
    while (records_written == 0) std::this_thread::yield();
    // Unlike _exit this runs the static destructors, while the detached thread goes on.
    std::exit(0);
  }
  const test::TempFolder folder;
  EXPECT_EXIT(RunInFreshProcess(folder, "ThreadsMayLogWhileTheProcessExits"), ExitedWithCode(0),
              "last words");
  EXPECT_THAT(folder.Read("vorkatel.log"), testing::EndsWith("busy\n"));
  // The record made after the end reaches stderr, as matched above, but no longer the file.
  EXPECT_THAT(folder.Read("vorkatel.log"), testing::Not(testing::HasSubstr("last words")));
}

}  // namespace
}  // namespace base
