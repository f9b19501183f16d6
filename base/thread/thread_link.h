// The way to a thread that comes and goes, for callers that cannot know when. The thread's owner
// cuts the link before it destroys the thread. Any thread may use it.

#pragma once

#include <concepts>
#include <mutex>
#include <utility>

#include "base/thread/thread.h"

namespace base {

class ThreadLink {
 public:
  // Null cuts the link. Calls that are already on their way may still run.
  void Set(Thread* thread) {
    const std::lock_guard lock(mutex_);
    thread_ = thread;
  }

  // Whether the caller runs on the linked thread.
  bool IsCurrent() const {
    const std::lock_guard lock(mutex_);
    return thread_ && thread_->IsCurrent();
  }

  // As those of Thread, and false as well when the link is cut.
  template <std::invocable Function>
  bool Post(MessageHandler* owner, Function function) {
    const std::lock_guard lock(mutex_);
    return thread_ && thread_->Post(owner, std::move(function));
  }
  template <std::invocable Function>
  bool Invoke(Function function) {
    MessageHandler handler;
    TypedCallData<Function> call(std::move(function));
    std::unique_lock lock(mutex_);
    return thread_ && thread_->Send({&handler, kCallMessageId, &call}, std::move(lock));
  }

 private:
  mutable std::mutex mutex_;
  Thread* thread_ = nullptr;
};

}  // namespace base
