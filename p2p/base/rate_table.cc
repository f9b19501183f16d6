#include "p2p/base/rate_table.h"

#include <algorithm>

#include "base/thread/clock.h"
#include "base/thread/immortal.h"

namespace p2p {

RateTable::TickRing::TickRing(int count, uint32_t seconds)
    : count_(static_cast<size_t>(std::max(count, 1))), window_ms_(uint64_t{seconds} * 1000) {}

bool RateTable::TickRing::Allows(uint32_t now) const {
  // The age is unsigned: an event never lies ahead, however long the key has been idle.
  return ticks_.size() < count_ || now - ticks_.front() >= window_ms_;
}

void RateTable::TickRing::Record(uint32_t now) {
  if (ticks_.size() == count_) ticks_.pop_front();
  ticks_.push_back(now);
}

RateTable& RateTable::Instance() {
  static base::Immortal<RateTable> table;
  return *table;
}

bool RateTable::Allow(const std::string& key, int count, uint32_t seconds) {
  return Admit(key, count, seconds, /*force=*/false);
}

bool RateTable::Force(const std::string& key, int count, uint32_t seconds) {
  return Admit(key, count, seconds, /*force=*/true);
}

bool RateTable::Admit(const std::string& key, int count, uint32_t seconds, bool force) {
  const std::lock_guard lock(mutex_);
  const uint32_t now = base::Time();
  TickRing& ring = rings_.try_emplace(key, count, seconds).first->second;
  const bool allowed = ring.Allows(now);
  if (allowed || force) ring.Record(now);
  return allowed;
}

}  // namespace p2p
