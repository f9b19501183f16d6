// An operating-system thread that runs a message queue, and synchronous calls into it.
//
// Start, Stop, Join and the destructor are for its owner, on another thread; a subclass that
// overrides Run calls Stop in its own destructor. Any thread may Send and Invoke.

#pragma once

#include <atomic>
#include <concepts>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <thread>
#include <type_traits>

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
  // Serves what is sent to the caller meanwhile, so the ending thread may still call it.
  void Join();

  // The message loop. True when `duration_ms` ran out, false when the queue stopped.
  bool ProcessMessages(int duration_ms);

  // Runs the handler on this thread and waits for it, serving what is sent to the caller meanwhile.
  // False when it did not run, because this thread stopped or the message was cleared.
  bool Send(MessageHandler* handler, uint32_t id = 0, MessageData* data = nullptr);

  // Send, for a function.
  template <std::invocable Function>
  bool Invoke(Function function) {
    MessageHandler handler;
    TypedCallData<Function> call(std::move(function));
    return Send(&handler, kCallMessageId, &call);
  }

  // The function's result, or `fallback` when it did not run.
  template <std::invocable Function, typename Result = std::invoke_result_t<Function>>
  Result InvokeOr(std::type_identity_t<Result> fallback, Function function) {
    Invoke([&] { fallback = function(); });
    return fallback;
  }

 protected:
  virtual void Run();
  void Extract(MessageHandler* handler, uint32_t id, std::vector<Message>* removed) override;
  void ReceiveSends() override;

 private:
  friend class ThreadManager;
  class Waiter;
  struct PendingSend;

  void Main();
  void ReleaseSenders(MessageHandler* handler, uint32_t id);

  const uint64_t serial_;
  ThreadPriority priority_ = ThreadPriority::kNormal;
  std::thread thread_;
  std::atomic<bool> has_sends_ = false;

  // Guarded by the one lock that all sends share.
  std::deque<PendingSend*> sends_;
  std::condition_variable wake_;
  bool running_ = false;
  Waiter* joiner_ = nullptr;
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
