#include "base/thread/message_queue.h"

#include <algorithm>
#include <utility>

#include "base/net/physical_socket_server.h"
#include "base/net/socket_server.h"
#include "base/thread/message_queue_manager.h"

namespace base {
namespace {

constexpr uint32_t kTimeSensitiveLatencyMs = 150;

int ShorterWait(int a, int b) {
  if (a == kForever) return b;
  return b == kForever ? a : std::min(a, b);
}

}  // namespace

MessageQueue::MessageQueue(SocketServer* socket_server)
    : own_socket_server_(socket_server ? nullptr : std::make_unique<PhysicalSocketServer>()),
      socket_server_(socket_server ? socket_server : own_socket_server_.get()) {}

MessageQueue::~MessageQueue() { Deactivate(); }

void MessageQueue::Activate() {
  if (active_) return;
  // Not under the queue's lock, which comes after the manager's.
  MessageQueueManager::Instance().Add(this);
  active_ = true;
}

void MessageQueue::Deactivate() {
  if (!active_) return;
  // Deleting a payload may dispose of further objects.
  do {
    Clear(nullptr);
  } while (GetDelay() != kForever);
  MessageQueueManager::Instance().Remove(this);
  active_ = false;
}

void MessageQueue::set_socketserver(SocketServer* socket_server) {
  socket_server_ = socket_server;
  own_socket_server_.reset();
}

void MessageQueue::Stop() {
  const std::lock_guard lock(mutex_);
  stopping_ = true;
  socket_server_->WakeUp();
}

bool MessageQueue::Get(Message* message, int wait_ms) {
  return Await(message, wait_ms, /*keep=*/false);
}

bool MessageQueue::Peek(Message* message, int wait_ms) {
  return Await(message, wait_ms, /*keep=*/true);
}

bool MessageQueue::Await(Message* message, int wait_ms, bool keep) {
  const uint32_t start = wait_ms == kForever ? 0 : Time();
  int remaining_ms = wait_ms;
  for (;;) {
    ReceiveSends();
    // Read first, so that whatever was accepted before the stop is still found.
    const bool stopping = stopping_;
    if (TakeDue(message, keep)) return true;
    if (stopping) return false;

    socket_server_->Wait(ShorterWait(remaining_ms, GetDelay()), /*process_io=*/true);
    if (wait_ms == kForever) continue;
    remaining_ms = wait_ms - TimeDiff(Time(), start);
    if (remaining_ms <= 0) return false;
  }
}

bool MessageQueue::TakeDue(Message* message, bool keep) {
  for (;;) {
    Message head;  // Outlives the lock, for the sake of a payload's destructor.
    std::unique_lock lock(mutex_);
    PromoteDelayed();
    if (posted_.empty()) return false;

    const Message& first = posted_.front();
    if (keep && first.id != kDisposeMessageId) {
      head = {first.handler, first.id, first.data, nullptr, first.deadline};
    } else {
      head = std::move(posted_.front());
      posted_.pop_front();
      if (head.handler) --head.handler->posted_count_;
    }
    lock.unlock();

    if (head.id == kDisposeMessageId) continue;
    *message = std::move(head);
    return true;
  }
}

void MessageQueue::PromoteDelayed() {
  if (delayed_.empty()) return;
  const auto end = delayed_.upper_bound(Time());
  for (auto due = delayed_.begin(); due != end; due = delayed_.erase(due)) {
    if (MessageHandler* handler = due->second.handler) {
      ++handler->posted_count_;
      --handler->delayed_count_;
    }
    posted_.push_back(std::move(due->second));
  }
}

void MessageQueue::Dispatch(Message& message) {
  if (message.id == kCallMessageId) return static_cast<CallData*>(message.data)->Run();
  message.handler->OnMessage(message);
}

Message MessageQueue::MakeMessage(MessageHandler* handler, uint32_t id,
                                  std::unique_ptr<MessageData> data) {
  MessageData* const borrowed = data.get();
  return {handler, id, borrowed, std::move(data)};
}

bool MessageQueue::Post(MessageHandler* handler, uint32_t id, std::unique_ptr<MessageData> data,
                        bool time_sensitive) {
  Message message = MakeMessage(handler, id, std::move(data));
  if (time_sensitive) message.deadline = Time() + kTimeSensitiveLatencyMs;

  Activate();
  const std::lock_guard lock(mutex_);
  if (stopping_ && id != kDisposeMessageId) return false;
  if (handler) ++handler->posted_count_;
  posted_.push_back(std::move(message));
  // Under the lock, because this very message may lead to the queue's destruction.
  socket_server_->WakeUp();
  return true;
}

bool MessageQueue::PostDelayed(int delay_ms, MessageHandler* handler, uint32_t id,
                               std::unique_ptr<MessageData> data) {
  Message message = MakeMessage(handler, id, std::move(data));

  Activate();
  const std::lock_guard lock(mutex_);
  if (stopping_) return false;
  if (handler) ++handler->delayed_count_;
  const auto added = delayed_.emplace(Time() + delay_ms, std::move(message));
  if (added == delayed_.begin()) socket_server_->WakeUp();
  return true;
}

void MessageQueue::Clear(MessageHandler* handler, uint32_t id) {
  std::vector<Message> removed;
  Extract(handler, id, &removed);
}

bool MessageQueue::Matches(const Message& message, const MessageHandler* handler, uint32_t id) {
  return (!handler || message.handler == handler) && (id == kAnyMessageId || message.id == id);
}

void MessageQueue::Extract(MessageHandler* handler, uint32_t id, std::vector<Message>* removed) {
  if (on_clear_) on_clear_(handler, id);
  const auto take = [&](Message& message, std::atomic<int> MessageHandler::*count) {
    if (!Matches(message, handler, id)) return false;
    if (message.handler) --(message.handler->*count);
    removed->push_back(std::move(message));
    return true;
  };

  const std::lock_guard lock(mutex_);
  if (!handler || handler->posted_count_ > 0) {
    std::erase_if(posted_,
                  [&](Message& message) { return take(message, &MessageHandler::posted_count_); });
  }
  for (auto entry = delayed_.begin(); entry != delayed_.end();) {
    if (handler && handler->delayed_count_ == 0) break;
    const bool taken = take(entry->second, &MessageHandler::delayed_count_);
    entry = taken ? delayed_.erase(entry) : std::next(entry);
  }
}

int MessageQueue::GetDelay() {
  const std::lock_guard lock(mutex_);
  if (!posted_.empty()) return 0;
  if (delayed_.empty()) return kForever;
  return std::max(0, TimeDiff(delayed_.begin()->first, Time()));
}

}  // namespace base
