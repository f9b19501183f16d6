// One delayed call that can be moved or cancelled. It belongs to its queue's thread, and its
// callback may destroy it.

#pragma once

#include <functional>

#include "base/thread/message_queue.h"

namespace base {

class Timer : private MessageHandler {
 public:
  Timer(MessageQueue* queue, std::function<void()> callback);

  // Replaces the call that is pending, if any.
  void Start(int delay_ms);
  void Stop();
  bool pending() const { return pending_; }

 private:
  void OnMessage(Message& message) override;

  MessageQueue* const queue_;
  const std::function<void()> callback_;
  bool pending_ = false;
};

}  // namespace base
