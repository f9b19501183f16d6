#include "base/thread/thread.h"

#include <algorithm>
#include <mutex>
#include <system_error>
#include <vector>

#include "base/net/socket_server.h"
#include "base/thread/immortal.h"
#include "base/thread/native_thread.h"
#include "base/thread/thread_manager.h"

namespace base {
namespace {

// A send ties two threads together, so one lock for all of them leaves no order to get wrong. It is
// never held while a handler runs.
std::mutex& SendMutex() {
  static Immortal<std::mutex> mutex;
  return *mutex;
}

}  // namespace

// Blocks the calling thread until `target` releases it. Everything here needs the send lock.
class Thread::Waiter {
 public:
  explicit Waiter(Thread* target) : target_(target) {}

  void Wait(std::unique_lock<std::mutex>& lock);
  void Release() {
    target_ = nullptr;
    wake().notify_one();
  }

 private:
  std::condition_variable& wake() { return own_ ? own_->wake_ : wake_; }
  // The wait that this one waits for, if any.
  Waiter* next() const { return target_ ? target_->waiter_ : nullptr; }
  PendingSend* FindDeadlock();

  Thread* const own_ = ThreadManager::OwnThread();
  Thread* target_;  // Null once released.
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
    if (!send) wake().wait(lock);
    if (own_) own_->waiter_ = nullptr;
    if (send) own_->Serve(send, lock);
  }
}

// Threads that wait for each other in a ring go on only when one of them serves its predecessor.
// Returns that send when it is ours to serve; when it is another's, wakes that one.
Thread::PendingSend* Thread::Waiter::FindDeadlock() {
  std::vector<Waiter*> chain;
  for (Waiter* waiter = next(); waiter != this; waiter = waiter->next()) {
    if (!waiter || std::count(chain.begin(), chain.end(), waiter)) return nullptr;
    chain.push_back(waiter);
  }
  // A thread that waits for itself is its caller's mistake, and no other can serve it.
  if (chain.empty()) return nullptr;
  for (PendingSend* send : own_->sends_) {
    if (&send->sender == chain.back()) return send;
  }
  chain.front()->wake().notify_one();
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
