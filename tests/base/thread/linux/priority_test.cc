#include <gtest/gtest.h>
#include <sched.h>

#include "base/thread/thread.h"

namespace base {
namespace {

TEST(LinuxThreadTest, AnIdleThreadYieldsToAllOthers) {
  Thread thread;
  thread.SetPriority(ThreadPriority::kIdle);
  thread.Start();
  EXPECT_EQ(thread.InvokeOr(-1, [] { return sched_getscheduler(0); }), SCHED_IDLE);
}

}  // namespace
}  // namespace base
