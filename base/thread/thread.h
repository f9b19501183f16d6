// An operating-system thread that runs a message queue, and synchronous calls into it.
//
// Start, Stop, Join and the destructor are for its owner, on another thread; a subclass that
// overrides Run calls Stop in its own destructor. Any thread may Send and Invoke.

#pragma once

#include <atomic>
#include <concepts>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

#include "base/thread/message_queue.h"

namespace base {

enum class ThreadPriority { kNormal = 0, kIdle = 1 };

class Thread : public MessageQueue {
 public:
  explicit Thread(SocketServer* socket_server = nullptr);
  ~Thread() override;

  // ThreadManager::CurrentThread.
  static Thread* Current();

  // Whether the caller really runs on this thread. A host thread that has only made this object
  // its current thread does not.
  bool IsCurrent() const;

  // Takes effect at the next Start.
  void SetPriority(ThreadPriority priority) { priority_ = priority; }

  void Start();
  bool started() const { return thread_.joinable(); }
  // Ends the loop and waits for that.
  void Stop() override;
  // The ending thread may still send to the caller.
  void Join();

  // The message loop. True when `duration_ms` ran out, false when the queue stopped.
  bool ProcessMessages(int duration_ms);

  // Runs the handler on this thread and waits for it. False when it did not run, because this
  // thread stopped or the message was cleared.
  //
  // Meanwhile the caller serves the sends of the threads that it waits for, so threads may send to
  // each other. The sends of any other thread wait for the caller's loop: they never break into
  // its work.
  bool Send(MessageHandler* handler, uint32_t id = 0, MessageData* data = nullptr);

  // Send, for a function.
  template <std::invocable Function>
  bool Invoke(Function function) {
    MessageHandler handler;
    TypedCallData<Function> call(std::move(function));
    return Send(&handler, kCallMessageId, &call);
  }

  // For work that must be done in any case: once this thread is stopping, the caller does it, but
  // only after the thread has left its loop, so that the two never run such work side by side.
  template <std::invocable Function>
  void InvokeOrRun(Function function) {
    if (Invoke([&] { function(); })) return;
    AwaitEnd();
    function();
  }

  // The function's result, or `fallback` when it did not run.
  template <std::invocable Function, typename Result = std::invoke_result_t<Function>>
  Result InvokeOr(std::type_identity_t<Result> fallback, Function function) {
    Invoke([&] { fallback = function(); });
    return fallback;
  }

 protected:
  virtual void Run();
  void ReceiveSends() override;

 private:
  friend class ThreadLink;
  friend class ThreadManager;
  class Waiter;
  struct PendingSend;

  void Main();
  // Returns once the loop has ended. Meanwhile the caller serves the ending thread's sends.
  void AwaitEnd();
  // Unlocks `pin`, which keeps this object alive, as soon as it has no more need of it.
  bool Send(Message message, std::unique_lock<std::mutex> pin);
  void Serve(PendingSend* send, std::unique_lock<std::mutex>& lock);
  void ReleaseSenders(MessageHandler* handler, uint32_t id);

  const uint64_t serial_;
  ThreadPriority priority_ = ThreadPriority::kNormal;
  std::thread thread_;
  std::atomic<bool> has_sends_ = false;

  // Guarded by the one lock that all sends share.
  std::deque<PendingSend*> sends_;
  bool running_ = false;
  Waiter* waiter_ = nullptr;  // In which this thread is blocked right now.
  std::vector<Waiter*> joiners_;
};

// Stands for the operating-system thread that builds it, which runs the loop by hand. It is that
// thread's current thread until it is destroyed, there; then the previous one is again.
class AutoThread : public Thread {
 public:
  explicit AutoThread(SocketServer* socket_server = nullptr);
  ~AutoThread() override;

 private:
  Thread* const previous_;
};

}  // namespace base
