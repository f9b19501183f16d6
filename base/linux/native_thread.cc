#include "base/thread/native_thread.h"

#include <pthread.h>
#include <sched.h>
#include <sys/prctl.h>

#include <cstdlib>

namespace base {

void SetIdlePriority() {
  const sched_param none{};
  pthread_setschedparam(pthread_self(), SCHED_IDLE, &none);
}

void SetThreadName(const char* name) { prctl(PR_SET_NAME, name); }

bool CanWaitAtUnload() { return true; }

void SetExitHook(void (*hook)()) { std::atexit(hook); }

}  // namespace base
