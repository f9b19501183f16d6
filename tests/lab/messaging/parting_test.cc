#include <gtest/gtest.h>

#include "tests/lab/prosody.h"

namespace lab {
namespace {

TEST(MessagingTest, AHostMayExitWhileOnlineOrUnloadTheLibrary) {
  const Prosody server;
  for (const char* way : {"return", "unload"}) {
    // The process-wide tables are never destroyed, so an unloaded library leaves some bytes.
    Process host({"env", "ASAN_OPTIONS=detect_leaks=0", Program("parting_host"), kServerName,
                  Prosody::Jid("alice"), Prosody::Password("alice"), way});
    EXPECT_EQ(host.Finish(), 0) << way;
  }
}

}  // namespace
}  // namespace lab
