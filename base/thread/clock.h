// The millisecond tick count behind every timer. It is 32 bits wide and wraps after 49 days, so
// ticks are compared only through TimeDiff. Callable from any thread.

#pragma once

#include <cstdint>

namespace base {

// A wait without limit.
inline constexpr int kForever = -1;

class Clock {
 public:
  virtual ~Clock() = default;
  virtual uint32_t Now() const = 0;
};

// Lets a simulation supply the time; null brings the steady clock back. Returns the previous one.
const Clock* SetClock(const Clock* clock);

uint32_t Time();

// The tick of this function's first call.
uint32_t StartTime();
uint32_t ElapsedSinceStart();

constexpr int32_t TimeDiff(uint32_t later, uint32_t earlier) {
  return static_cast<int32_t>(later - earlier);
}

// Whether `middle` lies on the way up from `earlier` to `later`, both included.
constexpr bool TimeIsBetween(uint32_t later, uint32_t middle, uint32_t earlier) {
  return middle - earlier <= later - earlier;
}

}  // namespace base
