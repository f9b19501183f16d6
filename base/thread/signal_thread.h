// Blocking work that runs once on a worker thread of its own and reports on the creating thread.
//
// It is made on the heap and owns itself: the creator lets go of it with Release or Destroy, and
// never waits for the worker. Everything but DoWork and ContinueWork runs on the creating thread,
// whose message loop must be running.

#pragma once

#include "base/thread/signal.h"
#include "base/thread/thread.h"

namespace base {

class SignalThread : private MessageHandler {
 public:
  SignalThread();

  void SetPriority(ThreadPriority priority) { worker_.SetPriority(priority); }

  void Start();
  // Abandons the work: no signal follows, and the object goes as soon as the work has ended.
  void Destroy();
  // Lets started work finish and signal; then the object goes.
  void Release();

  Signal<SignalThread*> SignalWorkDone;

 protected:
  ~SignalThread() override;

  virtual void OnWorkStart() {}
  virtual void DoWork() = 0;
  virtual void OnWorkStop() {}
  virtual void OnWorkDone() {}

  // For DoWork: dispatches one waiting message. False when there is none, or once destroyed.
  bool ContinueWork();
  Thread* worker() { return &worker_; }

 private:
  enum class State { kInitial = 0, kRunning = 1, kComplete = 2, kStopping = 3, kReleasing = 4 };

  class Worker : public Thread {
   public:
    explicit Worker(SignalThread* owner) : owner_(owner) {}
    ~Worker() override { Stop(); }

   private:
    void Run() override;

    SignalThread* const owner_;
  };

  void OnMessage(Message& message) override;

  Thread* const main_;
  Worker worker_{this};
  State state_ = State::kInitial;
};

}  // namespace base
