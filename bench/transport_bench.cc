// What the selective engine makes of a link, in simulated time: the figures do not depend on the
// machine.

#include <algorithm>
#include <cstdint>
#include <limits>

#include "bench/figures.h"
#include "tests/support/captured_log.h"
#include "tests/support/pseudotcp_link.h"

namespace {

constexpr int kSeconds = 60;
constexpr double kPayloadShare = 1376.0 / 1428;
constexpr double kWindowBytes = 389'119;

struct Scenario {
  const char* name;
  int megabits;
  int round_trip_ms;
  double loss;
  double bound;
};

constexpr Scenario kScenarios[] = {
    {"goodput_100m_20ms", 100, 20, 0, 0.95},        {"goodput_100m_100ms", 100, 100, 0, 0.90},
    {"goodput_20m_40ms", 20, 40, 0, 0.88},          {"goodput_20m_40ms_loss1", 20, 40, 0.01, 0.75},
    {"goodput_20m_40ms_loss5", 20, 40, 0.05, 0.35},
};

struct Outcome {
  double share_of_limit;
  double overhead;  // What the sender put on the wire for each byte delivered, without the replies.
};

// All rates here are in bytes per second: 100 megabits become 12,500,000. The queue holds one
// round trip of that, which at 20 ms is 250,000 bytes.
Outcome Measure(const Scenario& scenario) {
  const int64_t rate = int64_t{scenario.megabits} * 1'000'000 / 8;
  test::Simulation simulation;
  simulation.network().default_path() = {
      .delay_ms = scenario.round_trip_ms / 2,
      .loss = scenario.loss,
      .mtu = test::PseudoTcpLink::kMtu,
      .bytes_per_second = rate,
      .queue_bytes = static_cast<size_t>(rate * scenario.round_trip_ms / 1000)};
  double sent = 0;
  // The filter serves as a counter and gives the same answer for every datagram. It is installed
  // before the link exists, so the caller's first datagrams count too.
  simulation.network().set_filter([&](const test::Datagram& datagram) {
    const bool forward = datagram.from.ip() == test::PseudoTcpLink::kCallerIP;
    if (forward) sent += static_cast<double>(datagram.data.size());
    return true;
  });
  test::PseudoTcpLink link(&simulation, test::Engine::kSelective);
  // An amount that cannot run out in the simulated minute keeps the sender busy to the end.
  link.caller.Write(std::numeric_limits<uint64_t>::max());
  simulation.RunFor(kSeconds * 1000);

  // Either the link or the window sets the limit. At 100 megabits and 20 ms the link allows about
  // 12.04 MB/s and the window 19.46, so the link counts; at 100 ms the window allows just 3.89 and
  // counts instead.
  const double limit = std::min(static_cast<double>(rate) * kPayloadShare * (1 - scenario.loss),
                                kWindowBytes * 1000 / scenario.round_trip_ms);
  const auto delivered = static_cast<double>(link.listener.received());
  // The average covers the whole minute, so the slow start of the connection lowers the share.
  return {delivered / kSeconds / limit, sent / delivered};
}

}  // namespace

int main() {
  const test::CapturedLog silence;
  bench::Figures figures;
  double overhead = 0;
  for (const Scenario& scenario : kScenarios) {
    const Outcome outcome = Measure(scenario);
    figures.AtLeast(scenario.name, outcome.share_of_limit, scenario.bound);
    overhead = std::max(overhead, outcome.overhead);
  }
  figures.AtMost("wire_overhead_max", overhead, 1.2);
  return figures.exit_status();
}
