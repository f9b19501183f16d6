// What the standard library cannot do for the calling thread. Each platform has its own half.

#pragma once

namespace base {

// Lets the thread run only when nothing else wants to.
void SetIdlePriority();

// Names the thread for a debugger.
void SetThreadName(const char* name);

// Whether a static destructor of the library may wait for another thread, or take a lock. Not on
// Windows, which runs it under the loader's lock, and at exit after it has killed the other
// threads.
bool CanWaitAtUnload();

// Has `hook` run when the process exits, while its threads still live and before the static objects
// that exist by now are destroyed. Once only. On Windows the library stays loaded from then on; on
// Linux, unloading it runs the hook too.
void SetExitHook(void (*hook)());

}  // namespace base
