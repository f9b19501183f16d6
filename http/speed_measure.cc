#include "http/speed_measure.h"

#include <algorithm>
#include <limits>

#include "base/thread/clock.h"

namespace base {
namespace {

constexpr int32_t kBucketMs = 100;
constexpr int32_t kWindowSeconds = 3;
constexpr int32_t kMillisecondsPerSecond = 1000;

// A bucket can be so old that its age reads as negative.
bool IsAtMostOld(uint32_t opened, uint32_t now, int32_t ms) {
  const int32_t age = TimeDiff(now, opened);
  return age >= 0 && age <= ms;
}

}  // namespace

void SpeedMeasure::Add(uint32_t bytes) {
  if (bytes == 0) return;
  const uint32_t now = Time();
  if (IsAtMostOld(buckets_[index_].opened, now, kBucketMs - 1)) {
    buckets_[index_].bytes += bytes;
    return;
  }
  index_ = (index_ + 1) % buckets_.size();
  buckets_[index_] = {bytes, now};
}

void SpeedMeasure::Update() {
  const uint32_t now = Time();
  int64_t sum = 0;
  for (const Bucket& bucket : buckets_) {
    if (IsAtMostOld(bucket.opened, now, kWindowSeconds * kMillisecondsPerSecond))
      sum += bucket.bytes;
  }
  rate_ = static_cast<int32_t>(
      std::min<int64_t>(sum / kWindowSeconds, std::numeric_limits<int32_t>::max()));
}

int32_t SpeedMeasure::Get() {
  Update();
  return rate_;
}

}  // namespace base
