#include "base/thread/native_thread.h"

#include <pthread.h>
#include <sched.h>
#include <sys/prctl.h>

namespace base {

void SetIdlePriority() {
  const sched_param none{};
  pthread_setschedparam(pthread_self(), SCHED_IDLE, &none);
}

void SetThreadName(const char* name) { prctl(PR_SET_NAME, name); }

bool CanWaitAtUnload() { return true; }

}  // namespace base
