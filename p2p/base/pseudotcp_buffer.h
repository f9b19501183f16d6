// The buffers of a pseudo-TCP engine, which owns them. They are rings, so no byte is ever moved.

#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "p2p/base/pseudotcp_segment.h"

namespace p2p {

// A queue of bytes that can be read anywhere, and written ahead of its end.
class ByteRing {
 public:
  explicit ByteRing(uint32_t capacity) : bytes_(capacity) {}

  uint32_t capacity() const { return static_cast<uint32_t>(bytes_.size()); }
  uint32_t size() const { return size_; }
  uint32_t space() const { return capacity() - size_; }

  // Appends as much as fits, and returns how much that is.
  uint32_t Append(std::string_view data);
  // Puts `data`, which must fit, `gap` bytes past the end. It is part of the queue after Commit.
  void WriteAhead(uint32_t gap, std::string_view data);
  void Commit(uint32_t count) { size_ += count; }

  void Peek(uint32_t offset, std::span<char> out) const;
  void Consume(uint32_t count);

 private:
  uint32_t Position(uint32_t offset) const { return (head_ + offset) % capacity(); }

  std::vector<char> bytes_;
  uint32_t head_ = 0;
  uint32_t size_ = 0;
};

// Puts the peer's bytes back in order, and keeps the window that the peer is told.
class ReceiveBuffer {
 public:
  // Far more than loss makes in a window. A peer that sends a byte here and there beyond a gap
  // would otherwise make every arrival cost a move of thousands.
  static constexpr size_t kMaxHeldRanges = 1024;

  ReceiveBuffer(uint32_t capacity, uint32_t first_seq);

  // The sequence number that is expected next.
  uint32_t next() const { return next_; }
  uint32_t window() const { return window_; }
  uint32_t unread() const { return ring_.size(); }
  // What waits beyond a gap, ascending. No two ranges touch.
  std::span<const SeqRange> held() const { return held_; }

  // Cuts off what has arrived before, and what there is no room for.
  void Trim(Segment* segment) const;
  // Whether a trimmed segment that is not the next one can wait beyond the gap: it joins a range
  // that is held already, or there is room for one more.
  bool CanHold(const Segment& segment) const;
  // Takes a trimmed segment. Returns how many held bytes it brought into order besides its own.
  uint32_t Store(const Segment& segment);
  // Passes over sequence numbers that bring the reader nothing.
  void Skip(uint32_t count);

  uint32_t Read(std::span<char> out);
  // Widens the window to the free space, unless the gain is too small to be worth a segment.
  bool ReopenWindow(uint32_t segment_size);

 private:
  void Advance(uint32_t count);
  void Hold(SeqRange range);

  ByteRing ring_;
  std::vector<SeqRange> held_;
  uint32_t next_;
  uint32_t window_;
};

}  // namespace p2p
