// Copies data both ways between two streams, which it owns, until either closes or fails. It runs
// on the thread that delivers their events.

#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "base/io/stream.h"
#include "base/thread/signal.h"

namespace base {

class StreamRelay : public HasSlots {
 public:
  // `buffer_size` is for each direction.
  StreamRelay(std::unique_ptr<StreamInterface> a, std::unique_ptr<StreamInterface> b,
              size_t buffer_size);

  // Moves what is waiting already. False when that failed, and the relay has closed.
  bool Start();

  // Both streams are closed, with this error. One of them may still be on the stack, so the owner
  // lets the relay go with MessageQueue::Dispose.
  Signal<StreamRelay*, int> SignalClosed;

 private:
  // A stream, and what was read from it and is not yet written to the other.
  struct Side {
    std::unique_ptr<StreamInterface> stream;
    std::vector<char> buffer;
    size_t length = 0;
  };

  void OnEvent(StreamInterface* stream, int events, int error);
  void Pump(size_t from);
  // Both say whether any byte moved.
  bool Fill(size_t from);
  bool Drain(size_t from);
  void Close(int error);

  std::array<Side, 2> sides_;
  std::optional<int> failure_;  // The first error of a read or write.
};

}  // namespace base
