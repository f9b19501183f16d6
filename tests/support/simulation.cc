#include "tests/support/simulation.h"

#include <algorithm>

namespace test {

uint32_t IP(std::string_view dotted) { return base::SocketAddress::StringToIP(dotted); }

Simulation::Simulation(uint32_t seed, uint32_t start_tick)
    : clock_(start_tick), network_(&clock_, seed), thread_(&network_) {}

void Simulation::RunFor(int ms) {
  const uint32_t end = clock_.Now() + ms;
  while (Step(end, ms)) {
  }
}

bool Simulation::RunUntil(const std::function<bool()>& done, int limit_ms) {
  const uint32_t end = clock_.Now() + limit_ms;
  while (!done()) {
    // Tick by tick, since the condition may depend on the time itself.
    if (!Step(end, 1)) return done();
  }
  return true;
}

// Does one thing that is due, or else lets time pass. False when nothing is left before `end`.
bool Simulation::Step(uint32_t end, int longest_leap_ms) {
  const bool network_was_due = network_.GetDelay() == 0;
  if (network_was_due) network_.Wait(0, /*process_io=*/true);
  if (base::Message message; thread_.Get(&message, 0)) {
    thread_.Dispatch(message);
    return true;
  }
  if (network_was_due) return true;

  int leap = std::min(longest_leap_ms, base::TimeDiff(end, clock_.Now()));
  for (const int delay : {thread_.GetDelay(), network_.GetDelay()}) {
    if (delay == 0) return true;
    if (delay != base::kForever) leap = std::min(leap, delay);
  }
  if (leap <= 0) return false;
  clock_.Advance(leap);
  return true;
}

}  // namespace test
