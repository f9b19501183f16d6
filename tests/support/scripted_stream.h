// A stream whose far end is the test itself.

#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "base/io/stream.h"

namespace test {

class ScriptedStream : public base::StreamInterface {
 public:
  // Each of these is false when the user destroyed the stream.
  bool CompleteOpening() {
    state = base::StreamState::kOpen;
    return SignalEvent(this, base::kStreamOpen | base::kStreamRead | base::kStreamWrite, 0);
  }
  // Signals for as long as the user goes on reading.
  bool Deliver(std::string_view bytes) {
    incoming += bytes;
    for (size_t before = SIZE_MAX; !incoming.empty() && incoming.size() < before;) {
      before = incoming.size();
      if (!SignalEvent(this, base::kStreamRead, 0)) return false;
    }
    return true;
  }
  bool GiveRoom(size_t bytes = SIZE_MAX) {
    write_room = bytes;
    return SignalEvent(this, base::kStreamWrite, 0);
  }
  bool HangUp(int error = 0) { return SignalEvent(this, base::kStreamClose, error); }

  std::string TakeWritten() { return std::exchange(written_, {}); }

  base::StreamState GetState() const override { return state; }
  base::StreamResult Read(void* buffer, size_t size, size_t* count, int* error) override {
    if (incoming.empty()) return Stall(read_error, error);
    const size_t moved = incoming.copy(static_cast<char*>(buffer), std::min(size, read_size));
    incoming.erase(0, moved);
    return Moved(moved, count);
  }
  base::StreamResult Write(const void* data, size_t size, size_t* count, int* error) override {
    if (write_room == 0) return Stall(write_error, error);
    size = std::min(size, write_room);
    write_room -= size;
    written_.append(static_cast<const char*>(data), size);
    return Moved(size, count);
  }
  void Close() override { state = base::StreamState::kClosed; }
  std::optional<uint64_t> GetSize() override { return announced_size; }
  bool ReserveSize(uint64_t size) override { return size <= capacity; }
  bool Rewind() override { return false; }

  base::StreamState state = base::StreamState::kOpen;
  std::string incoming;
  size_t read_size = SIZE_MAX;  // The most that one read gives.
  size_t write_room = SIZE_MAX;
  // What each call fails with when it cannot proceed. With 0 it blocks.
  int read_error = 0;
  int write_error = 0;
  std::optional<uint64_t> announced_size;
  uint64_t capacity = UINT64_MAX;

 private:
  static base::StreamResult Stall(int code, int* error) {
    return code == 0 ? base::StreamResult::kBlock : Failed(code, error);
  }

  std::string written_;
};

}  // namespace test
