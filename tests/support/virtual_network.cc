/*
 * Decides on a fake clock whether and when bytes reach another host, and runs scheduled actions in
 * time order. Carry puts a datagram through the filter, the path's limits and the queue, then
 * Transit books its time at the bottleneck. Actions wait in agenda_ until RunDue, and those with
 * equal times run in the order of scheduling.
 */
#include "tests/support/virtual_network.h"

#include <algorithm>
#include <cmath>

namespace test {

VirtualNetwork::VirtualNetwork(FakeClock* clock, uint32_t seed)
    : clock_(clock), last_tick_(clock->Now()), random_(seed) {}

// The default is copied once, at the first request; later changes to it do not reach this entry.
Path& VirtualNetwork::path(uint32_t from_ip, uint32_t to_ip) {
  return paths_.try_emplace({from_ip, to_ip}, default_path_).first->second;
}

const Path& VirtualNetwork::FindPath(Route route) const {
  const auto found = paths_.find(route);
  return found == paths_.end() ? default_path_ : found->second;
}

void VirtualNetwork::SetCut(uint32_t ip, uint32_t other_ip, bool cut) {
  path(ip, other_ip).cut = cut;
  path(other_ip, ip).cut = cut;
}

uint32_t VirtualNetwork::Resolve(const base::SocketAddress& address) const {
  if (!address.IsAny()) return address.ip();
  const auto found = names_.find(address.hostname());
  return found == names_.end() ? 0 : found->second;
}

int64_t VirtualNetwork::Now() {
  const uint32_t tick = clock_->Now();
  // Unsigned subtraction survives the wrap of the 32-bit clock: from 0xFFFFFFF0 to 0x10 is 32 ms.
  now_ += tick - std::exchange(last_tick_, tick);
  return now_;
}

void VirtualNetwork::Schedule(int64_t time, std::function<void()> action) {
  agenda_.emplace(std::pair(time, next_number_++), std::move(action));
}

int VirtualNetwork::GetDelay() {
  if (agenda_.empty()) return base::kForever;
  return static_cast<int>(std::max<int64_t>(0, agenda_.begin()->first.first - Now()));
}

void VirtualNetwork::RunDue() {
  // The bound is fixed first, so an action scheduled meanwhile for this same millisecond has a
  // number outside it and waits for the next call.
  const std::pair end(Now(), next_number_);
  while (!agenda_.empty() && agenda_.begin()->first < end)
    agenda_.extract(agenda_.begin()).mapped()();
}

std::vector<int64_t> VirtualNetwork::Carry(const Datagram& datagram) {
  ++counters_.datagrams;
  counters_.bytes += datagram.data.size();
  const bool passes_filter = !filter_ || filter_(datagram);
  const Route route = {datagram.from.ip(), datagram.to.ip()};
  const Path& path = FindPath(route);
  const size_t size = datagram.data.size() + kHeaderSize;
  if (!passes_filter || path.cut || size > path.mtu || Chance() < path.loss) {
    ++counters_.lost;
    return {};
  }
  if (!QueueHolds(route, size)) {
    ++counters_.lost;
    ++counters_.overflowed;
    return {};
  }
  // Transit is called once, so a duplicate takes no second turn at the bottleneck, but each copy
  // draws its own jitter.
  std::vector<int64_t> arrivals(Chance() < path.duplication ? 2 : 1, Transit(route, size));
  for (int64_t& arrival : arrivals) arrival += static_cast<int>(Chance() * (path.jitter_ms + 1));
  return arrivals;
}

int64_t VirtualNetwork::Transit(Route route, size_t size) {
  const Path& path = FindPath(route);
  if (path.bytes_per_second == 0) return Now() + path.delay_ms;
  double& busy_until = busy_until_[route];
  // At 100000 bytes per second, two 500-byte sends at time 0 are through at 5 and 10 ms; with a
  // delay_ms of 20 they arrive at 25 and 30.
  busy_until = std::max<double>(busy_until, Now()) + 1000.0 * size / path.bytes_per_second;
  return static_cast<int64_t>(std::ceil(busy_until)) + path.delay_ms;
}

bool VirtualNetwork::QueueHolds(Route route, size_t size) {
  const Path& path = FindPath(route);
  if (path.bytes_per_second == 0) return true;
  const double queued = (busy_until_[route] - Now()) * path.bytes_per_second / 1000;
  // An idle bottleneck takes any size, even one beyond queue_bytes.
  return queued <= 0 || queued + size <= path.queue_bytes;
}

// The standard's distributions differ between libraries; its generator does not.
double VirtualNetwork::Chance() { return random_() / (std::mt19937::max() + 1.0); }

}  // namespace test
