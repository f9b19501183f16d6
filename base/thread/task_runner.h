// The root of a tree of tasks: it owns the started ones, steps those that can advance and deletes
// those that are done. Its cost follows the tasks that move, not those that wait.
//
// It has no thread of its own. A subclass answers WakeTasks by having RunTasks called soon, and
// after each run arms a timer for GetTimeoutDelay, on which it calls PollTasks.

#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "base/thread/clock.h"
#include "base/thread/signal.h"
#include "base/thread/task.h"

namespace base {

class TaskRunner : public Task, public HasSlots {
 public:
  TaskRunner();
  ~TaskRunner() override;

  virtual void WakeTasks() = 0;
  // The tick count, widened so that it does not wrap.
  int64_t CurrentTime() override;

  // Steps tasks, in the order of their start, until none can advance. Not re-entrant: from inside a
  // step it returns at once.
  void RunTasks();
  // Wakes the tasks whose time-out is due, and asks for a run.
  void PollTasks();
  // Milliseconds until the next time-out is due, or kForever.
  int GetTimeoutDelay();

 protected:
  int ProcessStart() override { return kDone; }

  // Aborts and deletes every task, for good. A subclass whose members its tasks use calls this in
  // its own destructor.
  void DestroyTasks();

 private:
  friend class Task;

  // Earliest first; of two that are due together, the one that was set last.
  struct TimeoutOrder {
    bool operator()(const Task* a, const Task* b) const;
  };

  void StartTask(Task* task);
  void UpdateTaskTimeout(Task* task, int64_t timeout_time);
  void OnTaskWoken(Task* task);
  void OnTaskDone(Task* task);
  void RequestRun();

  void StepReadyTasks();
  void DeleteDoneTasks();

  // All three go by the order of starting.
  std::map<uint64_t, std::unique_ptr<Task>> tasks_;
  std::map<uint64_t, Task*> ready_;
  std::vector<uint64_t> finished_;

  std::set<Task*, TimeoutOrder> timeouts_;
  uint64_t last_order_ = 0;
  bool running_ = false;

  uint32_t last_tick_ = Time();
  int64_t now_ = last_tick_;
};

}  // namespace base
