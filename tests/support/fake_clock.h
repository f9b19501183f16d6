// Replaces the tick count for as long as it lives. Time moves only when the test moves it.

#pragma once

#include <atomic>
#include <cstdint>

#include "base/thread/clock.h"

namespace test {

class FakeClock : public base::Clock {
 public:
  explicit FakeClock(uint32_t start = 1'000'000);
  ~FakeClock() override;

  uint32_t Now() const override { return now_ += leap_ms_; }
  void Advance(int ms) { now_ += ms; }
  // From now on that much passes at every reading, as for a thread that is held up again and again.
  void set_leap(int ms) { leap_ms_ = ms; }

 private:
  mutable std::atomic<uint32_t> now_;
  std::atomic<int> leap_ms_ = 0;
  const base::Clock* const previous_;
};

}  // namespace test
