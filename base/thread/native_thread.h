// What the standard library cannot do for the calling thread. Each platform has its own half.

#pragma once

namespace base {

// Lets the thread run only when nothing else wants to.
void SetIdlePriority();

// Names the thread for a debugger.
void SetThreadName(const char* name);

// Has `hook` run when the process exits, before the static objects that exist by now are destroyed.
// It may wait for other threads, which a library's static destructor must not: Windows runs those
// under the loader's lock, after it has killed the threads. Once only. On Windows the library
// stays loaded from then on; on Linux, unloading it runs the hook too.
void SetExitHook(void (*hook)());

}  // namespace base
