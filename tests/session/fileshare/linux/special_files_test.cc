// Transfers that need links, devices, sparse files or names that only Linux allows.

#include <gmock/gmock.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>

#include "session/fileshare/file_listing.h"
#include "tests/session/fileshare/transfer_fixture.h"

namespace p2p {
namespace {

namespace fs = std::filesystem;

class SpecialFilesTest : public testing::Test, public TwoHosts {
 protected:
  static std::string WriteSparse(const test::TempFolder& folder, const char* name, uint64_t size) {
    std::string path = folder.Write(name, "");
    fs::resize_file(path, size);
    return path;
  }
};

// Where this names a folder, the test runs in a process of its own, with a disk of 64 KiB there.
constexpr char kSmallDiskVariable[] = "VORKATEL_SMALL_DISK";

// Whether the test `name` of this program passed on a small disk.
bool PassesOnSmallDisk(const std::string& name) {
  const test::TempFolder disk;
  const std::string script =
      R"(mount -t tmpfs -o size=64k tmpfs "$0" && exec "$1" --gtest_brief=1 --gtest_filter="$2")";
  const std::string command = std::string(kSmallDiskVariable) + "='" + disk.Text() +
                              "' unshare --map-root-user --mount sh -c '" + script + "' '" +
                              disk.Text() + "' '" + fs::read_symlink("/proc/self/exe").string() +
                              "' 'SpecialFilesTest." + name + "'";
  return std::system(command.c_str()) == 0;
}

TEST_F(SpecialFilesTest, AFullDiskFailsTheReceiverAndIsNoSuccessForTheSender) {
  const char* const disk = std::getenv(kSmallDiskVariable);
  if (!disk) {
    EXPECT_TRUE(PassesOnSmallDisk("AFullDiskFailsTheReceiverAndIsNoSuccessForTheSender"));
    return;
  }
  alice.folder.Write("a", Pattern(200'000));
  const std::string part = std::string(disk) + "part";
  test::WriteFile(part, "abc");
  Offer("a");
  Accept("a", part);
  Finish();
  EXPECT_EQ(bob.state(), FS_FAILURE);
  EXPECT_EQ(bob.error, FSE_DISK_FULL);
  EXPECT_EQ(alice.state(), FS_REMOTE_CANCEL);
}

// Only the file at the path is resumed, and no file elsewhere that a link or a second name leads
// to: whoever could write to the folder could have put one there.
TEST_F(SpecialFilesTest, AResumeFollowsNoLink) {
  alice.folder.Write("a", "ORIGINALXY");
  const test::TempFolder elsewhere;
  const std::string victim = elsewhere.Write("victim", "ORIGINAL");
  const std::function<void(const std::string&)> placings[] = {
      [&](const std::string& part) { fs::create_symlink(victim, part); },
      [&](const std::string& part) { fs::create_hard_link(victim, part); },
  };
  for (const auto& place : placings) {
    fs::remove_all(bob.folder.Text("part"));
    place(bob.folder.Text("part"));
    Offer("a");
    Accept("a", bob.folder.Text("part"));
    Finish();
    EXPECT_EQ(bob.state(), FS_FAILURE);
    EXPECT_EQ(bob.error, FSE_FILE);
    EXPECT_EQ(test::ReadFile(victim), "ORIGINAL");
  }
}

// Gives an environment variable a value for as long as it lives.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const std::string& value) : name_(name) {
    if (const char* const previous = std::getenv(name)) previous_ = previous;
    setenv(name, value.c_str(), 1);
  }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;
  ~ScopedVariable() {
    if (previous_) setenv(name_, previous_->c_str(), 1);
    if (!previous_) unsetenv(name_);
  }

 private:
  const char* const name_;
  std::optional<std::string> previous_;
};

// The temporary folder is everybody's, and the name of the user's own folder in it may have been
// taken by somebody else.
TEST_F(SpecialFilesTest, WithoutAFolderAnItemLandsWhereNoOtherUserMayLook) {
  const test::TempFolder temporary;
  fs::permissions(temporary.Text(), fs::perms::all | fs::perms::sticky_bit);
  const test::TempFolder elsewhere;
  const std::string own = temporary.Text("vorkatel-" + std::to_string(geteuid()));
  const std::function<void()> placings[] = {
      [] {},
      [&] { fs::create_directory_symlink(elsewhere.Text(), own); },
      [&] {
        fs::create_directory(own);
        fs::permissions(own, fs::perms::all);
      },
  };
  const ScopedVariable variable("TMPDIR", temporary.Text());
  alice.folder.Write("a", "abc");
  for (const auto& place : placings) {
    fs::remove_all(own);
    place();
    Offer("a");
    bob.engine->Accept(bob.id, "", "");
    Finish();
    ASSERT_EQ(bob.state(), FS_COMPLETE);
    const fs::path folder = fs::path(bob.saved.back()).parent_path();
    EXPECT_EQ(folder.parent_path(), fs::path(temporary.Text()).parent_path());
    EXPECT_TRUE(fs::is_directory(fs::symlink_status(folder)));
    EXPECT_EQ(fs::status(folder).permissions(), fs::perms::owner_all);
    EXPECT_EQ(test::ReadFile(bob.saved.back()), "abc");
  }
  EXPECT_TRUE(fs::is_empty(elsewhere.Text()));
}

TEST_F(SpecialFilesTest, SizesBeyond32BitsAreRefusedOrUnknown) {
  EXPECT_FALSE(
      alice.engine->AddShare(bob.peer.jid(), WriteSparse(alice.folder, "huge", SIZE_UNKNOWN)));
  WriteSparse(alice.folder, "d/a", 3'000'000'000);
  EXPECT_EQ(FileTrans::GetFolderSize(alice.folder.Text("d")), 3'000'000'000);
  WriteSparse(alice.folder, "d/e/b", 3'000'000'000);
  Offer("d");
  EXPECT_EQ(bob.share()->GetManifest()->item(0).size, SIZE_UNKNOWN);
  EXPECT_EQ(FileTrans::GetFolderSize(""), 0u);
}

TEST_F(SpecialFilesTest, TheLargestFileResumesNearItsEnd) {
  WriteSparse(alice.folder, "a", SIZE_UNKNOWN - 1);
  const std::string part = WriteSparse(bob.folder, "part", SIZE_UNKNOWN - 300'000);
  Offer("a");
  Accept("a", part);
  Finish();
  EXPECT_EQ(alice.state(), FS_COMPLETE);
  EXPECT_EQ(fs::file_size(bob.folder.Text("a")), SIZE_UNKNOWN - 1);
  EXPECT_GT(bob.progress.back().done, SIZE_UNKNOWN - 300'000);
}

TEST_F(SpecialFilesTest, TheListingLeavesOutWhatCannotTravelOrBeAppendedTo) {
  WriteSparse(bob.folder, "fits", 99'999'999);
  WriteSparse(bob.folder, "nine digits", 100'000'000);
  bob.folder.Write("line\nbreak", "");
  bob.folder.Write(std::string(200, 'p') + "/" + std::string(55, 'q'), "");
  fs::create_hard_link(bob.folder.Write("one", ""), bob.folder.Text("other"));
  fs::create_symlink("fits", bob.folder.Text("link"));
  EXPECT_THAT(ListLocalFiles(bob.folder.Text()), testing::ElementsAre(testing::Key("fits")));
}

TEST_F(SpecialFilesTest, FilesLeftOutOfTheListingComeWhole) {
  for (const char* name : {"d/a,b", "d/line\nbreak", "d/z"}) {
    alice.folder.Write(name, "abcdef");
    bob.folder.Write(std::string("part/") + name, "abc");
  }
  Offer("d");
  Accept("d", bob.folder.Text("part"));
  ExpectDelivered();
}

TEST_F(SpecialFilesTest, RelativePathsLinksAndDotsNameWhatTheUserMeans) {
  alice.folder.Write("d/a", "abc");
  const test::TempFolder elsewhere;
  fs::create_directory_symlink(alice.folder.Text("d"), elsewhere.Text("link"));
  const fs::path previous = fs::current_path();
  fs::current_path(alice.folder.Text());
  for (const std::string& path : {std::string("d"), std::string("d/."), elsewhere.Text("link")}) {
    fs::remove_all(bob.folder.Text("d"));
    EXPECT_TRUE(alice.engine->AddShare(bob.peer.jid(), path));
    simulation.RunFor(100);
    Accept("");
    simulation.RunFor(0);
    ExpectDelivered();
  }
  fs::current_path(previous);
}

// A line break is an ordinary character in a name here. The name is the peer's choice, and reaches
// the records of both sides.
// A line feed, Unicode's line separator and NEL: viewers break lines at each. After a right-to-left
// override they show the rest of the line backwards, which makes a record say something else.
TEST_F(SpecialFilesTest, AnItemNameCannotWriteARecordOfItsOwn) {
  const test::CapturedLog records(base::LogSeverity::kError);
  const std::string controls[] = {"\n", "\xe2\x80\xa8", "\xc2\x85", "\xe2\x80\xae"};
  const std::string forged = "[000:000] Error(forged.cc:1): ";
  const std::string name = "a" + controls[0] + forged + "b" + controls[1] + forged + "c" +
                           controls[2] + forged + "d" + controls[3] + forged + "e.bin";
  alice.folder.Write(name, "data");
  Offer(name);
  bob.engine->Accept(bob.id, bob.folder.Text(), "");
  ExpectDelivered();
  EXPECT_THAT(records.text(),
              testing::HasSubstr("]-a\\x0a" + forged + "b\\xe2\\x80\\xa8" + forged + "c\\xc2\\x85" +
                                 forged + "d\\xe2\\x80\\xae" + forged + "e.bin transfer start"));
  for (const std::string& control : controls) {
    EXPECT_THAT(records.text(), testing::Not(testing::HasSubstr(control + forged)));
  }
}

TEST_F(SpecialFilesTest, APipeIsNotOpened) {
  ASSERT_EQ(mkfifo(alice.folder.Text("pipe").c_str(), 0600), 0);
  Offer("pipe");
  Accept("pipe");
  Finish();
  EXPECT_EQ(bob.state(), FS_FAILURE);
}

}  // namespace
}  // namespace p2p
