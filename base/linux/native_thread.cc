#include "base/thread/native_thread.h"

#include <cxxabi.h>
#include <pthread.h>
#include <sched.h>
#include <sys/prctl.h>

// Names the shared object that a function registered with it belongs to.
extern "C" void* __dso_handle;

namespace base {

void SetIdlePriority() {
  const sched_param none{};
  pthread_setschedparam(pthread_self(), SCHED_IDLE, &none);
}

void SetThreadName(const char* name) { prctl(PR_SET_NAME, name); }

bool CanWaitAtUnload() { return true; }

// Registered for this library, not for the process, so that unloading the library takes the hook
// along. Some runtimes, the thread sanitizer's among them, keep a plain atexit hook for the
// process, which would then call into code that is gone.
void SetExitHook(void (*hook)()) {
  abi::__cxa_atexit([](void* given) { reinterpret_cast<void (*)()>(given)(); },
                    reinterpret_cast<void*>(hook), &__dso_handle);
}

}  // namespace base
