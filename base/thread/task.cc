/*
 * Moves a task through its states: Step asks Process for the next one, stays put on kBlocked, and
 * ends through Finish, as Abort does. Start and Wake only hand the task to the runner, which steps
 * it. Children sit in the parent's map by id and leave it when they stop or are destroyed.
 */
#include "base/thread/task.h"

#include <algorithm>
#include <atomic>
#include <utility>

#include "base/thread/task_runner.h"

namespace base {
namespace {

constexpr int64_t kMsPerSecond = 1000;
constexpr const char* kStateNames[] = {"BLOCKED", "INIT", "START", "DONE", "ERROR", "RESPONSE"};

constinit std::atomic<int> g_next_unique_id = 0;

}  // namespace

Task::Task(Task* parent)
    : parent_(parent), runner_(parent ? parent->runner_ : nullptr), unique_id_(g_next_unique_id++) {
  if (parent) parent->AddChild(this);
}

Task::~Task() {
  // A task may be deleted without ever having been started, or get children after it stopped.
  AbortAllChildren();
  // Stop nulls `parent_`, so this serves a task deleted before it ended.
  if (parent_) parent_->children_.erase(unique_id_);
}

Task* Task::GetParent(int code) { return parent_ ? parent_->GetParent(code) : nullptr; }

std::string Task::GetStateName(int state) const {
  if (state < kBlocked || state >= kFirstCustomState) return "??";
  // Since kBlocked is -1, kStart (1) reads index 2, "START".
  return kStateNames[state - kBlocked];
}

void Task::Start() {
  if (start_order_ != 0) return;
  start_time_ = CurrentTime();
  runner_->StartTask(this);
}

void Task::Abort(bool no_wake) {
  if (aborted_ || done_) return;
  aborted_ = true;
  // The handler is still on the stack, so Step finishes the task once Process returns.
  if (busy_) return;
  Finish();
  if (!no_wake) runner_->RequestRun();
}

void Task::Wake() {
  if (done_ || !blocked_) return;
  blocked_ = false;
  runner_->OnTaskWoken(this);
}

void Task::Error() {
  if (error_ || done_) return;
  error_ = true;
  Wake();
}

void Task::set_timeout_seconds(int seconds) {
  timeout_seconds_ = seconds;
  ResetTimeout();
}

void Task::ResetTimeout() {
  const bool under_way = state_ != kInit && state_ != kDone && state_ != kError && !done_;
  if (timeout_seconds_ == 0 || timeout_suspended_ || !under_way) return ClearTimeout();
  // Set at 12000 with 5 seconds, the deadline is 17000, and TimedOut holds from 17001.
  runner_->UpdateTaskTimeout(this, CurrentTime() + timeout_seconds_ * kMsPerSecond);
}

void Task::ClearTimeout() {
  if (timeout_time_ != 0) runner_->UpdateTaskTimeout(this, 0);
}

void Task::SuspendTimeout() {
  timeout_suspended_ = true;
  ClearTimeout();
}

bool Task::TimedOut() const { return timeout_time_ != 0 && runner_->CurrentTime() > timeout_time_; }

bool Task::AllChildrenDone() const {
  return std::all_of(children_.begin(), children_.end(),
                     [](const auto& child) { return child.second->done_; });
}

void Task::AbortAllChildren() {
  // Children leave the map as they stop, and may take their siblings with them.
  for (auto next = children_.begin(); next != children_.end();) {
    // The id stays usable after its entry has gone: if aborting 3 also removes 5, the search goes
    // on to 8.
    const int id = next->first;
    next->second->Abort(/*no_wake=*/true);
    next = children_.upper_bound(id);
  }
}

int64_t Task::CurrentTime() { return runner_->CurrentTime(); }

int Task::Process(int state) {
  if (TimedOut()) {
    // Cleared first, or a task that answers kBlocked would time out again at its next step.
    ClearTimeout();
    const int next = OnTimeout();
    SignalTimeout();
    return next;
  }
  switch (state) {
    case kInit:
      return kStart;
    case kStart:
      return ProcessStart();
    case kResponse:
      return ProcessResponse();
    case kDone:
    case kError:
      return kBlocked;
    default:
      return kError;
  }
}

void Task::Stop() {
  AbortAllChildren();
  if (parent_) std::exchange(parent_, nullptr)->OnChildStopped(this);
}

void Task::Step() {
  if (error_) {
    state_ = kError;
    return Finish();
  }

  busy_ = true;
  const int next = Process(state_);
  busy_ = false;

  if (aborted_) return Finish();
  if (next == kBlocked) {
    // An error raised inside the handler found nothing to wake.
    blocked_ = !error_;
    return;
  }
  state_ = next;
  ResetTimeout();
  if (next == kDone || next == kError) Finish();
}

void Task::Finish() {
  // Set before the calls below, so that an Abort or Wake made from them returns at once.
  done_ = true;
  blocked_ = true;
  ClearTimeout();
  // A task that was never started is not yet the runner's; a later Start reports it as done.
  if (start_order_ != 0) runner_->OnTaskDone(this);
  Stop();
}

void Task::AddChild(Task* child) {
  // Ids are handed out in rising order, so the end is the right hint.
  children_.emplace_hint(children_.end(), child->unique_id_, child);
}

void Task::OnChildStopped(Task* child) {
  // Goes by the state reached: a child aborted before its step into kError does not count.
  if (child->HasError()) child_error_ = true;
  children_.erase(child->unique_id_);
}

}  // namespace base
