// A world on one thread: fake time, an in-memory network and a message loop that the test turns by
// hand. It is the calling thread's current base::Thread, so it stands for every thread of the code
// under test. Declare it before whatever uses it.
//
//   test::Simulation simulation;
//   simulation.network().default_path() = {.delay_ms = 20, .loss = 0.01};
//   ...
//   ASSERT_TRUE(simulation.RunUntil([&] { return peer.connected(); }, 30'000));

#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "base/thread/thread.h"
#include "tests/support/fake_clock.h"
#include "tests/support/virtual_socket_server.h"

namespace test {

// The number of a dotted address.
uint32_t IP(std::string_view dotted);

class Simulation {
 public:
  explicit Simulation(uint32_t seed = 1, uint32_t start_tick = 1'000'000);

  FakeClock& clock() { return clock_; }
  VirtualSocketServer& network() { return network_; }
  base::Thread* thread() { return &thread_; }

  // Runs all that falls due, up to and including the last millisecond. 0 lets things settle.
  void RunFor(int ms);
  // Stops as soon as `done` holds, with the clock at that moment. False when the limit came first.
  bool RunUntil(const std::function<bool()>& done, int limit_ms = 60'000);

 private:
  bool Step(uint32_t end, int longest_leap_ms);

  FakeClock clock_;
  VirtualSocketServer network_;
  base::AutoThread thread_;
};

}  // namespace test
