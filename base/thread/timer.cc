#include "base/thread/timer.h"

#include <utility>

namespace base {

Timer::Timer(MessageQueue* queue, std::function<void()> callback)
    : queue_(queue), callback_(std::move(callback)) {}

void Timer::Start(int delay_ms) {
  Stop();
  pending_ = queue_->PostDelayed(delay_ms, this);
}

void Timer::Stop() {
  if (std::exchange(pending_, false)) queue_->Clear(this);
}

void Timer::OnMessage(Message& /*message*/) {
  pending_ = false;
  // A copy, because the callback may destroy this timer.
  const std::function<void()> callback = callback_;
  callback();
}

}  // namespace base
