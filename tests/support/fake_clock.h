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

  uint32_t Now() const override { return now_; }
  void Advance(int ms) { now_ += ms; }

 private:
  std::atomic<uint32_t> now_;
  const base::Clock* const previous_;
};

}  // namespace test
