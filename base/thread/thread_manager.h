// Knows which Thread object stands for the calling operating-system thread.

#pragma once

#include <cstdint>

namespace base {

class Thread;

class ThreadManager {
 public:
  // Where the caller's work goes by default, or null. Never a thread that has been destroyed.
  static Thread* CurrentThread();
  // Makes `thread` the caller's current thread, though the caller does not run it; null undoes it.
  static void SetCurrent(Thread* thread);

 private:
  friend class AutoThread;
  friend class Thread;

  // Returns a number that no other thread has had.
  static uint64_t Add(Thread* thread);
  static void Remove(Thread* thread);

  // The thread whose loop the caller runs, or null.
  static Thread* OwnThread();
  // Returns the previous one.
  static Thread* SetOwnThread(Thread* thread);
};

}  // namespace base
