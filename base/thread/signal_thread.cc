#include "base/thread/signal_thread.h"

namespace base {

SignalThread::SignalThread() : main_(Thread::Current()) {}

SignalThread::~SignalThread() = default;

void SignalThread::Start() {
  if (state_ != State::kInitial) return;
  state_ = State::kRunning;
  OnWorkStart();
  worker_.Start();
}

void SignalThread::Destroy() {
  if (state_ == State::kInitial || state_ == State::kComplete) {
    delete this;
  } else if (state_ == State::kRunning) {
    state_ = State::kStopping;
    worker_.MessageQueue::Stop();
    OnWorkStop();
  }
}

void SignalThread::Release() {
  if (state_ == State::kComplete) {
    delete this;
  } else if (state_ == State::kRunning) {
    state_ = State::kReleasing;
  }
}

bool SignalThread::ContinueWork() {
  Message message;
  // Once destroyed, the work is to end, even with messages still queued.
  if (worker_.IsStopping() || !worker_.Get(&message, 0)) return false;
  worker_.Dispatch(message);
  return true;
}

void SignalThread::Worker::Run() {
  owner_->DoWork();
  owner_->main_->Post(owner_);
}

void SignalThread::OnMessage(Message& /*message*/) {
  // The worker is on its way out. Waiting for it here lets a subclass be destroyed safely.
  worker_.Join();
  OnWorkDone();
  const bool owned = state_ == State::kRunning;
  if (owned) state_ = State::kComplete;
  // An owner's slot may delete this object.
  if (state_ != State::kStopping) SignalWorkDone(this);
  if (!owned) delete this;
}

}  // namespace base
