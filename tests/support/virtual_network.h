// What lies between the in-memory sockets: paths that delay, lose and reorder, on the fake clock.
// Chance comes from the seed alone, so every run repeats. It belongs to one thread.

#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "base/net/socket_address.h"
#include "tests/support/fake_clock.h"

namespace test {

// One direction between two hosts. Streams feel only the delay, the rate and a cut.
struct Path {
  int delay_ms = 0;
  int jitter_ms = 0;  // Up to so much more delay for each datagram, which reorders them.
  double loss = 0;    // From 0 to 1, like `duplication`.
  double duplication = 0;
  // Counts 28 bytes of headers. A larger datagram is refused if its socket has don't-fragment set,
  // and otherwise lost.
  size_t mtu = 65535;
  int64_t bytes_per_second = 0;    // 0 for no bottleneck.
  size_t queue_bytes = 64 * 1024;  // Before the bottleneck; a datagram that finds it full is lost.
  bool cut = false;                // Datagrams are lost, streams stall and connects time out.
};

struct Datagram {
  base::SocketAddress from;
  base::SocketAddress to;
  std::string data;
};

class VirtualNetwork {
 public:
  static constexpr size_t kHeaderSize = 28;

  struct Counters {
    int64_t datagrams = 0;
    int64_t bytes = 0;       // Their payloads.
    int64_t lost = 0;        // For any reason but an absent receiver.
    int64_t overflowed = 0;  // Those of the lost that found a queue full.
  };

  VirtualNetwork(FakeClock* clock, uint32_t seed);

  // Holds wherever no particular path has been asked for. Paths may be changed at any time.
  Path& default_path() { return default_path_; }
  // Starts as a copy of the default.
  Path& path(uint32_t from_ip, uint32_t to_ip);
  // Both directions.
  void Cut(uint32_t ip, uint32_t other_ip) { SetCut(ip, other_ip, true); }
  void Restore(uint32_t ip, uint32_t other_ip) { SetCut(ip, other_ip, false); }

  // Sees each datagram as it is sent, and loses it by returning false.
  void set_filter(std::function<bool(const Datagram&)> filter) { filter_ = std::move(filter); }
  const Counters& counters() const { return counters_; }

  // The only names that Connect knows.
  void AddName(std::string name, uint32_t ip) { names_[std::move(name)] = ip; }

  // The time until something happens, or base::kForever.
  int GetDelay();

 protected:
  FakeClock& clock() { return *clock_; }
  // Runs what is due now, but not what that schedules in turn.
  void RunDue();

 private:
  friend class VirtualSocket;

  using Route = std::pair<uint32_t, uint32_t>;

  // Milliseconds since construction, which do not wrap.
  int64_t Now();
  void Schedule(int64_t time, std::function<void()> action);

  const Path& FindPath(Route route) const;
  uint32_t Resolve(const base::SocketAddress& address) const;
  void SetCut(uint32_t ip, uint32_t other_ip, bool cut);

  // When each copy arrives; none when it is lost.
  std::vector<int64_t> Carry(const Datagram& datagram);
  // When bytes sent now arrive, after their turn at the bottleneck.
  int64_t Transit(Route route, size_t size);
  bool QueueHolds(Route route, size_t size);
  double Chance();

  FakeClock* const clock_;
  uint32_t last_tick_;
  int64_t now_ = 0;
  std::mt19937 random_;

  Path default_path_;
  std::map<Route, Path> paths_;
  std::map<Route, double> busy_until_;  // With fractions, or small packets would cost a whole tick.
  std::map<std::string, uint32_t> names_;
  std::function<bool(const Datagram&)> filter_;
  Counters counters_;

  std::map<std::pair<int64_t, uint64_t>, std::function<void()>> agenda_;  // By time, then number.
  uint64_t next_number_ = 0;
};

}  // namespace test
