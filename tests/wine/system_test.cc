// What needs a version resource, or changes settings that only a throw-away Wine can spare.

#include "base/win32/system.h"

#include <gtest/gtest.h>

#include <thread>

#include "base/io/version_info.h"
#include "base/net/message_box.h"
#include "base/net/win_firewall.h"

// It needs the definitions above.
#include <objbase.h>

namespace base {
namespace {

TEST(WineTest, TheMessageBoxWaitsForTheUser) {
  // Windows without a screen. Wine reads this when the first is made.
  constexpr wchar_t kDriver[] = L"null";
  ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, LR"(Software\Wine\Drivers)", L"Graphics", REG_SZ,
                            kDriver, sizeof kDriver),
            ERROR_SUCCESS);
  std::jthread caller(ShowMessageBox, "Grüße", "日本語");
  HWND box = nullptr;
  while (!IsWindowVisible(box = FindWindowW(nullptr, L"Grüße"))) Sleep(10);
  EXPECT_TRUE(FindWindowExW(box, nullptr, L"Static", L"日本語"));
  PostMessageW(box, WM_COMMAND, IDOK, 0);
}

// Wine's firewall is off, takes every entry and keeps none.
TEST(WineTest, TheFirewallAnswersOnlyOnceTheHostHasStartedCom) {
  WinFirewall firewall;
  EXPECT_FALSE(firewall.Initialize());
  ASSERT_EQ(CoInitialize(nullptr), S_OK);
  ASSERT_TRUE(firewall.Initialize());
  EXPECT_FALSE(firewall.Enabled());
  EXPECT_FALSE(firewall.QueryAuthorized(R"(C:\unlisted.exe)"));
  EXPECT_TRUE(firewall.AddApplication(R"(C:\host.exe)", "Host", true));
  firewall.Shutdown();
  CoUninitialize();
}

TEST(WineTest, TheFileVersionIsThatOfTheProgram) {
  FileVersionInfo info;
  ASSERT_TRUE(info.Read());
  EXPECT_EQ(info.FileVersionText(), "1.2.3.40000");
  ASSERT_TRUE(info.ReadModule(GetModuleHandleW(L"kernel32.dll")));
  EXPECT_NE(info.FileVersionText(), "1.2.3.40000");
}

}  // namespace
}  // namespace base
