// Knows every message queue, so that a dying handler can be cleared from all of them.
// Process-wide and callable from any thread. Its lock is taken before any queue's lock.

#pragma once

#include <mutex>
#include <set>

namespace base {

class MessageHandler;
class MessageQueue;

class MessageQueueManager {
 public:
  static MessageQueueManager& Instance();

  void Add(MessageQueue* queue);
  void Remove(MessageQueue* queue);
  void Clear(MessageHandler* handler);

 private:
  std::mutex mutex_;
  std::set<MessageQueue*> queues_;
};

}  // namespace base
