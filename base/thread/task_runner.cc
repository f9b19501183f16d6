#include "base/thread/task_runner.h"

#include <algorithm>
#include <utility>

namespace base {
namespace {

// Reading the tick count at least this often keeps CurrentTime from missing a wrap.
constexpr int64_t kLongestDelayMs = 24 * 60 * 60 * 1000;

}  // namespace

bool TaskRunner::TimeoutOrder::operator()(const Task* a, const Task* b) const {
  if (a->timeout_time_ != b->timeout_time_) return a->timeout_time_ < b->timeout_time_;
  return a->timeout_order_ > b->timeout_order_;
}

TaskRunner::TaskRunner() : Task(nullptr) { runner_ = this; }

TaskRunner::~TaskRunner() { DestroyTasks(); }

void TaskRunner::DestroyTasks() {
  running_ = true;  // Nothing may reach WakeTasks any more.
  AbortAllChildren();
  while (!tasks_.empty()) {
    tasks_.begin()->second->Abort();
    DeleteDoneTasks();
  }
}

int64_t TaskRunner::CurrentTime() {
  const uint32_t tick = Time();
  now_ += tick - std::exchange(last_tick_, tick);
  return now_;
}

void TaskRunner::RunTasks() {
  if (running_) return;
  running_ = true;
  // A destructor may start or wake further tasks.
  while (!ready_.empty() || !finished_.empty()) {
    StepReadyTasks();
    DeleteDoneTasks();
  }
  running_ = false;
}

void TaskRunner::PollTasks() {
  for (Task* task : timeouts_) {
    if (!task->TimedOut()) break;
    task->blocked_ = false;
    ready_.emplace(task->start_order_, task);
  }
  RequestRun();
}

int TaskRunner::GetTimeoutDelay() {
  if (timeouts_.empty()) return kForever;
  // A task has timed out only once its time has passed.
  const int64_t delay = (*timeouts_.begin())->timeout_time_ + 1 - CurrentTime();
  return static_cast<int>(std::clamp<int64_t>(delay, 0, kLongestDelayMs));
}

void TaskRunner::StartTask(Task* task) {
  task->start_order_ = ++last_order_;
  tasks_.emplace_hint(tasks_.end(), task->start_order_, std::unique_ptr<Task>(task));
  if (task->done_) OnTaskDone(task);
  OnTaskWoken(task);
}

void TaskRunner::UpdateTaskTimeout(Task* task, int64_t timeout_time) {
  if (task->timeout_time_ != 0) timeouts_.erase(task);
  task->timeout_time_ = timeout_time;
  if (timeout_time == 0) return;
  task->timeout_order_ = ++last_order_;
  timeouts_.insert(task);
  // The subclass sets its timer after a run.
  if (*timeouts_.begin() == task) RequestRun();
}

void TaskRunner::OnTaskWoken(Task* task) {
  if (!task->done_) ready_.emplace(task->start_order_, task);
  RequestRun();
}

void TaskRunner::OnTaskDone(Task* task) {
  ready_.erase(task->start_order_);
  finished_.push_back(task->start_order_);
}

void TaskRunner::RequestRun() {
  if (!running_) WakeTasks();
}

void TaskRunner::StepReadyTasks() {
  uint64_t position = 0;
  while (!ready_.empty()) {
    auto next = ready_.upper_bound(position);
    if (next == ready_.end()) next = ready_.begin();
    Task* const task = next->second;
    position = next->first;
    while (!task->blocked_) task->Step();
    ready_.erase(position);
  }
}

void TaskRunner::DeleteDoneTasks() {
  std::vector<uint64_t> finished = std::exchange(finished_, {});
  std::sort(finished.begin(), finished.end());
  // Taken out first and deleted after, since a destructor may add to the map.
  for (const uint64_t order : finished) tasks_.extract(order);
}

}  // namespace base
