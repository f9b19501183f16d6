#include "http/stream_counter.h"

#include <utility>

namespace base {

StreamCounter::StreamCounter(std::unique_ptr<StreamInterface> stream)
    : StreamAdapterInterface(std::move(stream)) {}

StreamResult StreamCounter::Read(void* buffer, size_t size, size_t* count, int* error) {
  size_t moved = 0;
  const StreamResult result = StreamAdapterInterface::Read(buffer, size, &moved, error);
  return Count(result, moved, count, read_meter);
}

StreamResult StreamCounter::Write(const void* data, size_t size, size_t* count, int* error) {
  size_t moved = 0;
  const StreamResult result = StreamAdapterInterface::Write(data, size, &moved, error);
  return Count(result, moved, count, write_meter);
}

StreamResult StreamCounter::Count(StreamResult result, size_t moved, size_t* count,
                                  SpeedMeasure& meter) {
  if (count) *count = moved;
  if (result == StreamResult::kSuccess) {
    total += static_cast<uint32_t>(moved);
    meter.Add(static_cast<uint32_t>(moved));
  }
  SignalBytes(total);
  return result;
}

}  // namespace base
