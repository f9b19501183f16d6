// Counts the bytes that pass through the stream it wraps, for progress and speed. It belongs to
// that stream's thread.

#pragma once

#include <cstdint>
#include <memory>

#include "base/io/stream_adapter.h"
#include "base/thread/clock.h"
#include "http/speed_measure.h"

namespace base {

class StreamCounter : public StreamAdapterInterface {
 public:
  explicit StreamCounter(std::unique_ptr<StreamInterface> stream);

  StreamResult Read(void* buffer, size_t size, size_t* count, int* error) override;
  StreamResult Write(const void* data, size_t size, size_t* count, int* error) override;

  // With the total, after every read and write, whatever its result.
  Signal<uint32_t> SignalBytes;

  // A user who resumes a transfer sets these three.
  uint32_t total = 0;  // Of both directions.
  uint32_t base = 0;   // What the total was at the start tick.
  uint32_t start_tick = Time();

  SpeedMeasure read_meter;
  SpeedMeasure write_meter;

 private:
  StreamResult Count(StreamResult result, size_t moved, size_t* count, SpeedMeasure& meter);
};

}  // namespace base
