#include "base/thread/thread_manager.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <utility>

#include "base/thread/immortal.h"
#include "base/thread/native_thread.h"
#include "base/thread/thread.h"

namespace base {
namespace {

// Another thread may destroy a borrowed current thread at any time, and its address may be used
// again. So it is remembered by a number, and looked up among the living.
struct LiveThreads {
  std::mutex mutex;
  std::map<uint64_t, Thread*> by_serial;
  uint64_t last_serial = 0;
};

LiveThreads& Live() {
  static Immortal<LiveThreads> live;
  return *live;
}

thread_local Thread* t_own = nullptr;
thread_local uint64_t t_borrowed_serial = 0;

// Stands for the thread that loads the library.
struct LoadingThread {
  ~LoadingThread() {
    if (CanWaitAtUnload()) thread->~AutoThread();
  }

  Immortal<AutoThread> thread;
} g_main_thread;

}  // namespace

Thread* ThreadManager::CurrentThread() {
  if (t_borrowed_serial == 0) return t_own;
  const std::lock_guard lock(Live().mutex);
  const auto found = Live().by_serial.find(t_borrowed_serial);
  return found == Live().by_serial.end() ? t_own : found->second;
}

void ThreadManager::SetCurrent(Thread* thread) { t_borrowed_serial = thread ? thread->serial_ : 0; }

uint64_t ThreadManager::Add(Thread* thread) {
  const std::lock_guard lock(Live().mutex);
  Live().by_serial.emplace(++Live().last_serial, thread);
  return Live().last_serial;
}

void ThreadManager::Remove(Thread* thread) {
  const std::lock_guard lock(Live().mutex);
  Live().by_serial.erase(thread->serial_);
}

Thread* ThreadManager::OwnThread() { return t_own; }

Thread* ThreadManager::SetOwnThread(Thread* thread) {
  t_borrowed_serial = 0;
  return std::exchange(t_own, thread);
}

}  // namespace base
