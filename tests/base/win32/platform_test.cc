// What only the Windows half of the platform layer does.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <list>

#include "base/io/directory_iterator.h"
#include "base/io/filesystem.h"
#include "base/io/native_log.h"
#include "base/io/version_info.h"
#include "base/net/host.h"
#include "base/net/physical_socket_server.h"
#include "tests/base/net/socket_probe.h"
#include "tests/support/temp_folder.h"

// Last, because their macros would rename members of Filesystem.
#include "base/win32/icmp_pinger.h"
#include "base/win32/long_path.h"
#undef DeleteFile

namespace base {
namespace {

TEST(WindowsFileTest, PathsTakeTheirLongForm) {
  const std::pair<std::string, std::wstring> kCases[] = {
      {R"(C:\ä/b.)", LR"(\\?\C:\ä\b.)"},
      {R"(C:\a\NUL)", LR"(\\?\C:\a\NUL)"},
      {R"(C:\a\\b\.\c\..\d\)", LR"(\\?\C:\a\b\d\)"},
      {R"(\\server\share\a)", LR"(\\?\UNC\server\share\a)"},
      {R"(\\?\C:\a)", LR"(\\?\C:\a)"},
      {std::string("C:\\a\0b", 6), L""},
      {"C:\\\xff", L""},
  };
  for (const auto& [path, expected] : kCases) EXPECT_EQ(win32::ToLongPath(path), expected);
  EXPECT_EQ(win32::FromLongPath(LR"(\\?\UNC\server\share\a)"), R"(\\server\share\a)");
}

TEST(WindowsFileTest, RefusesNamesThatMeanSomethingElse) {
  for (const char* name : {"a:b", "C:", "a*", "a?", "a\tb", "a.", "a ", "nul", "CON.txt",
                           "aux .tar.gz", "COM1", "lpt³.x", "conin$", "\xff"}) {
    EXPECT_FALSE(Filesystem::IsAllowedName(name)) << name;
  }
  for (const char* name : {".profile", " a", "console", "COM", "COM10", "a.nul"}) {
    EXPECT_TRUE(Filesystem::IsAllowedName(name)) << name;
  }
  std::string name;
  for (int i = 0; i < 255; ++i) name += "語";
  EXPECT_TRUE(Filesystem::IsAllowedName(name));
  EXPECT_FALSE(Filesystem::IsAllowedName(name + "a"));
}

TEST(WindowsFileTest, ALongTreeWithAReadOnlyHardLinkIsListedAndDeleted) {
  const test::TempFolder folder;
  const std::string deep = "tree/" + std::string(200, 'a') + "/" + std::string(200, 'b') + "/";
  const std::wstring file = win32::ToLongPath(folder.Write(deep + "日本語", "text"));
  ASSERT_TRUE(
      CreateHardLinkW(win32::ToLongPath(folder.Text("link")).c_str(), file.c_str(), nullptr));
  ASSERT_TRUE(SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_READONLY));

  DirectoryIterator entry;
  ASSERT_TRUE(entry.Iterate(folder.Path(deep)));
  while (entry.IsDots()) ASSERT_TRUE(entry.Next());
  EXPECT_EQ(entry.Name(), "日本語");
  EXPECT_EQ(entry.Info()->link_count, 2u);
  EXPECT_FALSE(entry.Next());

  EXPECT_TRUE(Filesystem::DeleteFile(folder.Path("tree")));
  EXPECT_EQ(folder.Read("link"), "text");
}

TEST(WindowsFileTest, AnOpenFileDeniesWhatItsShareModeSays) {
  const test::TempFolder folder;
  const std::string path = folder.Write("file", "text");
  const struct {
    FileShare share;
    bool reads, writes;
  } kCases[] = {{FileShare::kDenyNone, true, true},
                {FileShare::kDenyWrite, true, false},
                {FileShare::kDenyRead, false, true},
                {FileShare::kDenyAll, false, false}};
  for (const auto& test : kCases) {
    FileStream holder;
    ASSERT_TRUE(holder.OpenShare(path, "rb", test.share));
    EXPECT_EQ(FileStream().Open(path, "rb"), test.reads);
    EXPECT_EQ(FileStream().Open(path, "ab"), test.writes);
    EXPECT_EQ(FileStream::GetSize(path), 4u);
  }
}

TEST(WindowsSocketTest, OneWaitServesMoreSocketsThanAWaitListHolds) {
  PhysicalSocketServer server;
  std::list<test::SocketProbe> sockets;
  for (int i = 0; i < 3 * MAXIMUM_WAIT_OBJECTS; ++i) {
    test::SocketProbe& socket =
        sockets.emplace_back(server.CreateAsyncSocket(SocketType::kDatagram));
    ASSERT_EQ(socket->Bind({kLoopbackIP, 0}), 0);
    socket.SendTo("x", socket->GetLocalAddress());
  }
  for (const test::SocketProbe& socket : sockets) {
    while (socket.reads == 0) ASSERT_TRUE(server.Wait(1, true));
  }
}

TEST(WindowsSocketTest, EchoesMeasureThePathToLoopback) {
  EXPECT_EQ(IcmpPinger::ReplySize(0), 36u);
  EXPECT_EQ(IcmpPinger::ReplySize(100), 128u);
  EXPECT_EQ(IcmpPinger().Ping(kLoopbackIP, 100, 60'000, 1, false), IcmpPinger::Result::kReply);
  // A 32-bit process sees the folder of its own system files only on 64-bit Windows.
  EXPECT_EQ(IcmpPinger::IsWow64(), GetSystemWow64DirectoryW(nullptr, 0) != 0);

  PhysicalSocketServer server;
  const auto socket = server.CreateSocket(SocketType::kDatagram);
  ASSERT_EQ(socket->Connect({kLoopbackIP, 9}), 0);
  uint16_t mtu = 0;
  EXPECT_EQ(socket->EstimateMTU(&mtu), 0);
  EXPECT_GE(mtu, 1492);
}

TEST(WindowsSystemTest, TellsItsVersionPathsAndErrorTexts) {
  EXPECT_TRUE(native::ReadWindowsVersion().nt);
  EXPECT_THAT(host::ExecutablePath(), testing::EndsWith("\\base_test.exe"));
  EXPECT_NE(native::SystemErrorText(ERROR_FILE_NOT_FOUND, nullptr), "");
  EXPECT_EQ(native::SystemErrorText(0x2fff1234, "kernel32.dll"), "");
}

}  // namespace
}  // namespace base
