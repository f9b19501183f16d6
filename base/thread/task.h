// A cooperative state machine, stepped by its TaskRunner until it blocks or ends.
//
// Tasks form a tree with the runner at its root, and stopping one aborts those below it. A task is
// made on the heap; once started it belongs to the runner, which deletes it when it is done. The
// whole tree lives on the runner's thread.

#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "base/thread/signal.h"

namespace base {

class TaskRunner;

class Task {
 public:
  // Plain numbers, because a subclass may add states of its own from kFirstCustomState upward.
  enum State : int {
    kBlocked = -1,  // Only a handler's answer: stay in this state until woken.
    kInit = 0,
    kStart = 1,
    kDone = 2,
    kError = 3,
    kResponse = 4,
    kFirstCustomState = 5,
  };

  explicit Task(Task* parent);
  Task(const Task&) = delete;
  Task& operator=(const Task&) = delete;
  virtual ~Task();

  // Starts `task` and lends it back. The pointer is good until the task is done.
  template <typename T>
  static T* Launch(std::unique_ptr<T> task) {
    task->Start();
    return task.release();
  }

  // The nearest ancestor that answers to this class code, or null.
  virtual Task* GetParent(int code);
  virtual std::string GetStateName(int state) const;

  // Hands the task to its runner. Does nothing the second time.
  void Start();
  // Ends the task in the state it is in; from inside its own handler, when that returns.
  void Abort(bool no_wake = false);
  void Wake();
  // Makes the next step end the task in kError.
  void Error();

  // The time-out runs from each change of state; blocking does not restart it. 0 means none.
  void set_timeout_seconds(int seconds);
  void ResetTimeout();
  void ClearTimeout();
  void SuspendTimeout();
  bool TimedOut() const;

  bool AllChildrenDone() const;
  void AbortAllChildren();

  TaskRunner* GetRunner() const { return runner_; }
  // The runner's clock, in milliseconds.
  virtual int64_t CurrentTime();
  int64_t ElapsedTime() { return CurrentTime() - start_time_; }
  int GetState() const { return state_; }
  bool IsDone() const { return done_; }
  bool HasError() const { return state_ == kError; }
  bool Blocked() const { return blocked_; }
  bool child_error() const { return child_error_; }
  int unique_id() const { return unique_id_; }
  int64_t timeout_time() const { return timeout_time_; }

  Signal<> SignalTimeout;

 protected:
  // Each of these gives the next state.
  virtual int Process(int state);
  virtual int ProcessStart() = 0;
  virtual int ProcessResponse() { return kDone; }
  virtual int OnTimeout() { return kDone; }

  // Runs once, however the task ends. An override passes the call on.
  virtual void Stop();

 private:
  friend class TaskRunner;

  void Step();
  void Finish();
  void AddChild(Task* child);
  void OnChildStopped(Task* child);

  Task* parent_;  // Null once the task has stopped.
  TaskRunner* runner_;
  const int unique_id_;
  std::map<int, Task*> children_;  // By unique id.

  int state_ = kInit;
  bool blocked_ = false;
  bool done_ = false;
  bool aborted_ = false;
  bool busy_ = false;
  bool error_ = false;
  bool child_error_ = false;

  uint64_t start_order_ = 0;  // 0 until the task is started.
  int64_t start_time_ = 0;
  int64_t timeout_time_ = 0;  // 0 while no time-out is pending.
  uint64_t timeout_order_ = 0;
  int timeout_seconds_ = 0;
  bool timeout_suspended_ = false;
};

}  // namespace base
