// Checks of what the code itself keeps true:  DCHECK(ArmedIsWatched());
//
// A build without NDEBUG (the asan and tsan presets, a Debug build) evaluates the condition where
// it stands; when it is false, it writes an error record with the file, the line and the condition,
// and aborts. A release build compiles the condition without evaluating it, so a check costs
// nothing there and still has to build. Never check outside input with it: what a server or a peer
// sends is handled, not checked.

#pragma once

#ifdef NDEBUG
#define DCHECK(condition) static_cast<void>(sizeof(static_cast<bool>(condition)))
#else
#define DCHECK(condition)                              \
  (static_cast<bool>(condition) ? static_cast<void>(0) \
                                : ::base::CheckFailed(__FILE__, __LINE__, #condition))
#endif

namespace base {

[[noreturn]] void CheckFailed(const char* file, int line, const char* condition);

}  // namespace base
