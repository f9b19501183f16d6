#include "base/thread/thread.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <vector>

#include "base/net/socket_server.h"
#include "base/thread/immortal.h"
#include "base/thread/native_thread.h"
#include "base/thread/thread_manager.h"

namespace base {
namespace {

// A send ties two threads together, and the deadlock check below reads across any number of them,
// so one lock for all leaves no order to get wrong. It guards every thread's `sends_`, `running_`,
// `waiter_` and `joiners_`, and every Waiter and PendingSend. It is never held while a handler
// runs. It is taken under a ThreadLink's lock and under the queue manager's, which clears from any
// thread; under it, only a queue's own lock and a socket server's wake-up are taken.
std::mutex& SendMutex() {
  static Immortal<std::mutex> mutex;
  return *mutex;
}

}  // namespace

// Blocks the calling thread until `target` releases it. Everything here needs the send lock, and
// what the waits rely on holds under it:
//
// - A thread takes no send once it is stopping, and no joiner once its loop has ended, and it
//   releases all that it took before it goes. So a waiter's `target_`, until it is null, lives.
// - A queued PendingSend lives on its sender's stack, and leaves the queue before the sender is
//   released, so the queue never holds one that has gone.
// - A thread's `waiter_` is the wait in which it is blocked right now, and null while it runs,
//   also while it serves a send from inside a wait. Only a caller that runs a Thread's loop, its
//   own thread, has one.
class Thread::Waiter {
 public:
  explicit Waiter(Thread* target) : target_(target) {}

  void Wait(std::unique_lock<std::mutex>& lock);
  void Release() {
    target_ = nullptr;
    wake_.notify_one();
  }

 private:
  // The wait that this one waits for, if any.
  Waiter* next() const { return target_ ? target_->waiter_ : nullptr; }
  std::vector<Waiter*> Ring() const;
  PendingSend* FindDeadlock();

  Thread* const own_ = ThreadManager::OwnThread();
  Thread* target_;  // Null once released.
  // Each wait has its own, nested ones too: only the innermost of a thread is blocked, and a
  // notice for an outer one can wait until that one runs again and looks at its `target_`.
  std::condition_variable wake_;
};

struct Thread::PendingSend {
  Message message;
  Waiter sender;
  bool handled = false;
};

void Thread::Waiter::Wait(std::unique_lock<std::mutex>& lock) {
  while (target_) {
    if (own_) own_->waiter_ = this;
    PendingSend* const send = FindDeadlock();
    if (!send) wake_.wait(lock);
    if (own_) own_->waiter_ = nullptr;
    if (send) own_->Serve(send, lock);
  }
}

// Following `next` leads through the threads that this wait waits for, in turn, and ends at one
// that runs or in a ring. Returns the waits after this one when the ring comes back to it, the last
// of them being the one that waits for this thread; otherwise none.
std::vector<Thread::Waiter*> Thread::Waiter::Ring() const {
  std::vector<Waiter*> ring;
  for (Waiter* waiter = next(); waiter != this; waiter = waiter->next()) {
    // The walk ended at a thread that runs, or in a ring that we only lead into, which is for its
    // own members to break.
    if (!waiter || std::count(ring.begin(), ring.end(), waiter)) return {};
    ring.push_back(waiter);
  }
  return ring;
}

// The threads in a ring all wait, so none goes on unless one of them serves the send that waits for
// it, from inside its own wait: it is blocked anyway, and the handler runs on the right thread.
// Returns that send when it is ours to serve. Each wait looks when it begins and whenever it wakes,
// and the one that closed the ring is the first to find it; when the wait for us is no send of
// ours, such as a join, it wakes the next in the ring to look, and that one the next.
//
// Three threads, for example: A sends to B, B's handler sends to C, and C's handler sends to A.
// C's wait closes the ring and finds [A's, B's]. What waits for C is B's send, which C is serving
// already and so no longer holds, so C wakes A to look. A finds [B's, C's], and C's send, the last,
// waits in A's own queue: A serves it inside its wait. That releases C, whose handler returns, so
// that C releases B, and B in turn A.
//
// Only a caller with an own thread has a `waiter_` that others can reach, so the ring is empty
// unless `own_` is set.
Thread::PendingSend* Thread::Waiter::FindDeadlock() {
  const std::vector<Waiter*> ring = Ring();
  // Also when this thread waits for itself, its caller's mistake: no other can serve it.
  if (ring.empty()) return nullptr;
  for (PendingSend* send : own_->sends_) {
    if (&send->sender == ring.back()) return send;
  }
  ring.front()->wake_.notify_one();
  return nullptr;
}

Thread::Thread(SocketServer* socket_server)
    : MessageQueue(socket_server), serial_(ThreadManager::Add(this)) {
  on_clear_ = [this](MessageHandler* handler, uint32_t id) {
    if (!handler || handler->sent_count_ > 0) ReleaseSenders(handler, id);
  };
}

Thread::~Thread() {
  Thread::Stop();
  Deactivate();
  ThreadManager::Remove(this);
}

Thread* Thread::Current() { return ThreadManager::CurrentThread(); }

bool Thread::IsCurrent() const { return ThreadManager::OwnThread() == this; }

void Thread::Start() {
  if (started()) return;
  const std::lock_guard lock(SendMutex());
  try {
    thread_ = std::thread(&Thread::Main, this);
    running_ = true;
  } catch (const std::system_error&) {
    // Nothing will ever serve the queue, so it must not keep anyone waiting.
    MessageQueue::Stop();
  }
}

void Thread::Main() {
  ThreadManager::SetOwnThread(this);
  if (priority_ == ThreadPriority::kIdle) SetIdlePriority();
  Run();
  ReleaseSenders(nullptr, kAnyMessageId);

  const std::lock_guard lock(SendMutex());
  running_ = false;
  for (Waiter* joiner : std::exchange(joiners_, {})) joiner->Release();
}

void Thread::Run() { ProcessMessages(kForever); }

void Thread::Stop() {
  MessageQueue::Stop();
  if (!IsCurrent()) Join();
  ReleaseSenders(nullptr, kAnyMessageId);
}

void Thread::Join() {
  if (!started()) return;
  AwaitEnd();
  thread_.join();
}

void Thread::AwaitEnd() {
  std::unique_lock lock(SendMutex());
  if (!running_) return;
  Waiter joiner(this);
  joiners_.push_back(&joiner);
  joiner.Wait(lock);
}

bool Thread::ProcessMessages(int duration_ms) {
  const uint32_t end = Time() + duration_ms;
  for (int wait_ms = duration_ms;;) {
    if (Message message; Get(&message, wait_ms)) {
      Dispatch(message);
    } else {
      return !IsStopping();
    }
    if (duration_ms == kForever) continue;
    wait_ms = TimeDiff(end, Time());
    if (wait_ms <= 0) return true;
  }
}

bool Thread::Send(MessageHandler* handler, uint32_t id, MessageData* data) {
  return Send({handler, id, data}, {});
}

bool Thread::Send(Message message, std::unique_lock<std::mutex> pin) {
  if (IsCurrent()) {
    pin = {};
    Dispatch(message);
    return true;
  }

  Activate();
  PendingSend send{std::move(message), Waiter(this)};
  std::unique_lock lock(SendMutex());
  if (IsStopping()) return false;
  ++send.message.handler->sent_count_;
  sends_.push_back(&send);
  has_sends_ = true;
  socketserver()->WakeUp();
  // From here this thread cannot go before it has released the send.
  pin = {};
  send.sender.Wait(lock);
  return send.handled;
}

void Thread::ReceiveSends() {
  if (!has_sends_) return;
  std::unique_lock lock(SendMutex());
  // Those that come in meanwhile get the next turn, so that busy senders cannot starve the loop.
  for (size_t turn = sends_.size(); turn > 0 && !sends_.empty(); --turn) {
    Serve(sends_.front(), lock);
  }
  has_sends_ = !sends_.empty();
  if (has_sends_) socketserver()->WakeUp();
}

void Thread::Serve(PendingSend* send, std::unique_lock<std::mutex>& lock) {
  std::erase(sends_, send);
  --send->message.handler->sent_count_;
  lock.unlock();
  Dispatch(send->message);
  lock.lock();
  send->handled = true;
  send->sender.Release();
}

void Thread::ReleaseSenders(MessageHandler* handler, uint32_t id) {
  const std::lock_guard lock(SendMutex());
  std::erase_if(sends_, [&](PendingSend* send) {
    if (!Matches(send->message, handler, id)) return false;
    --send->message.handler->sent_count_;
    send->sender.Release();
    return true;
  });
}

AutoThread::AutoThread(SocketServer* socket_server)
    : Thread(socket_server), previous_(ThreadManager::SetOwnThread(this)) {}

AutoThread::~AutoThread() {
  // Payloads that are still queued expect to be deleted on their thread.
  Stop();
  Deactivate();
  if (IsCurrent()) ThreadManager::SetOwnThread(previous_);
}

}  // namespace base
