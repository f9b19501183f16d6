// What the standard library cannot do for the calling thread. Each platform has its own half.

#pragma once

namespace base {

// Lets the thread run only when nothing else wants to.
void SetIdlePriority();

// Names the thread for a debugger.
void SetThreadName(const char* name);

// Whether a static destructor of the library may wait for another thread, or take a lock. Not where
// the system runs it under the loader's lock, or after it has killed the other threads.
bool CanWaitAtUnload();

}  // namespace base
