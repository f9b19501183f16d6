// Bytes per second over the last three seconds, kept in a fixed ring of buckets. It belongs to the
// thread that feeds it.

#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace base {

class SpeedMeasure {
 public:
  void Add(uint32_t bytes);
  void Update();
  // The rate as of now.
  int32_t Get();

 private:
  struct Bucket {
    uint32_t bytes = 0;
    uint32_t opened = 0;
  };

  // Each bucket spans at least 100 ms, so the ring holds more than the three seconds that count.
  static constexpr size_t kBuckets = 64;

  int32_t rate_ = 0;
  std::array<Bucket, kBuckets> buckets_;
  size_t index_ = 0;
};

}  // namespace base
