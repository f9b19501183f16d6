// What the standard library cannot do for the calling thread. Each platform has its own half.

#pragma once

namespace base {

// Lets the thread run only when nothing else wants to.
void SetIdlePriority();

// Names the thread for a debugger.
void SetThreadName(const char* name);

}  // namespace base
