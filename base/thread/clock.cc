#include "base/thread/clock.h"

#include <atomic>
#include <chrono>

namespace base {
namespace {

constinit std::atomic<const Clock*> g_clock = nullptr;

}  // namespace

const Clock* SetClock(const Clock* clock) { return g_clock.exchange(clock); }

uint32_t Time() {
  if (const Clock* clock = g_clock.load(std::memory_order_acquire)) return clock->Now();
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

uint32_t StartTime() {
  static const uint32_t start = Time();
  return start;
}

uint32_t ElapsedSinceStart() {
  const uint32_t start = StartTime();
  return Time() - start;
}

}  // namespace base
