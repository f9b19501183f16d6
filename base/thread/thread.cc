#include "base/thread/thread.h"

#include <mutex>
#include <system_error>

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

// Blocks the calling thread until it is released, and serves what is sent to it meanwhile. That
// keeps two threads that send to each other from blocking each other.
class Thread::Waiter {
 public:
  void Wait(std::unique_lock<std::mutex>& lock) {
    while (!released_) {
      if (own_ && own_->has_sends_) {
        lock.unlock();
        own_->ReceiveSends();
        lock.lock();
      } else {
        wake().wait(lock);
      }
    }
  }

  // Needs the send lock.
  void Release() {
    released_ = true;
    wake().notify_one();
  }

 private:
  std::condition_variable& wake() { return own_ ? own_->wake_ : wake_; }

  Thread* const own_ = ThreadManager::OwnThread();
  std::condition_variable wake_;
  bool released_ = false;
};

struct Thread::PendingSend {
  Message message;
  Waiter sender;
  bool handled = false;
};

Thread::Thread(SocketServer* socket_server)
    : MessageQueue(socket_server), serial_(ThreadManager::Add(this)) {}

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
  if (joiner_) std::exchange(joiner_, nullptr)->Release();
}

void Thread::Run() { ProcessMessages(kForever); }

void Thread::Stop() {
  MessageQueue::Stop();
  if (!IsCurrent()) Join();
  ReleaseSenders(nullptr, kAnyMessageId);
}

void Thread::Join() {
  if (!started()) return;
  std::unique_lock lock(SendMutex());
  if (running_) {
    Waiter joiner;
    joiner_ = &joiner;
    joiner.Wait(lock);
  }
  lock.unlock();
  thread_.join();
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
  Message message{handler, id, data};
  if (IsCurrent()) {
    Dispatch(message);
    return true;
  }

  Activate();
  PendingSend send{std::move(message)};
  std::unique_lock lock(SendMutex());
  if (IsStopping()) return false;
  ++handler->sent_count_;
  sends_.push_back(&send);
  has_sends_ = true;
  // The target waits either for a send of its own or in its socket server.
  wake_.notify_one();
  socketserver()->WakeUp();
  send.sender.Wait(lock);
  return send.handled;
}

void Thread::ReceiveSends() {
  if (!has_sends_) return;
  std::unique_lock lock(SendMutex());
  while (!sends_.empty()) {
    PendingSend* const send = sends_.front();
    sends_.pop_front();
    --send->message.handler->sent_count_;
    lock.unlock();
    Dispatch(send->message);
    lock.lock();
    send->handled = true;
    send->sender.Release();
  }
  has_sends_ = false;
}

void Thread::Extract(MessageHandler* handler, uint32_t id, std::vector<Message>* removed) {
  if (!handler || handler->sent_count_ > 0) ReleaseSenders(handler, id);
  MessageQueue::Extract(handler, id, removed);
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
