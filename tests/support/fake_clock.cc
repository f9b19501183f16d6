#include "tests/support/fake_clock.h"

namespace test {

FakeClock::FakeClock(uint32_t start) : now_(start), previous_(base::SetClock(this)) {}

FakeClock::~FakeClock() { base::SetClock(previous_); }

}  // namespace test
