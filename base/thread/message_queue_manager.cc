#include "base/thread/message_queue_manager.h"

#include "base/thread/immortal.h"
#include "base/thread/message_queue.h"

namespace base {

MessageHandler::~MessageHandler() {
  // A delayed message that falls due is counted as posted first, so this order misses none.
  if (delayed_count_ == 0 && posted_count_ == 0 && sent_count_ == 0) return;
  MessageQueueManager::Instance().Clear(this);
}

MessageQueueManager& MessageQueueManager::Instance() {
  static Immortal<MessageQueueManager> instance;
  return *instance;
}

void MessageQueueManager::Add(MessageQueue* queue) {
  const std::lock_guard lock(mutex_);
  queues_.insert(queue);
}

void MessageQueueManager::Remove(MessageQueue* queue) {
  const std::lock_guard lock(mutex_);
  queues_.erase(queue);
}

void MessageQueueManager::Clear(MessageHandler* handler) {
  std::vector<Message> removed;  // Outlives the lock: a payload may hold further handlers.
  const std::lock_guard lock(mutex_);
  for (MessageQueue* queue : queues_) queue->Extract(handler, kAnyMessageId, &removed);
}

}  // namespace base
