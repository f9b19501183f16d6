#include "p2p/base/pseudotcp_buffer.h"

#include <algorithm>

namespace p2p {

uint32_t ByteRing::Append(std::string_view data) {
  data = data.substr(0, space());
  WriteAhead(0, data);
  const auto count = static_cast<uint32_t>(data.size());
  Commit(count);
  return count;
}

void ByteRing::WriteAhead(uint32_t gap, std::string_view data) {
  const uint32_t start = Position(size_ + gap);
  const size_t before_wrap = data.copy(bytes_.data() + start, capacity() - start);
  data.substr(before_wrap).copy(bytes_.data(), start);
}

void ByteRing::Peek(uint32_t offset, std::span<char> out) const {
  const uint32_t start = Position(offset);
  const size_t before_wrap = std::min<size_t>(out.size(), capacity() - start);
  std::copy_n(bytes_.data() + start, before_wrap, out.data());
  std::copy_n(bytes_.data(), out.size() - before_wrap, out.data() + before_wrap);
}

void ByteRing::Consume(uint32_t count) {
  head_ = Position(count);
  size_ -= count;
}

ReceiveBuffer::ReceiveBuffer(uint32_t capacity, uint32_t first_seq)
    : ring_(capacity), next_(first_seq), window_(capacity) {}

void ReceiveBuffer::Trim(Segment* segment) const {
  if (SeqDiff(segment->seq, next_) < 0) {
    segment->payload.remove_prefix(std::min(next_ - segment->seq, segment->length()));
    segment->seq = next_;
  }
  const uint32_t gap = std::min(segment->seq - next_, ring_.space());
  segment->payload = segment->payload.substr(0, ring_.space() - gap);
}

bool ReceiveBuffer::CanHold(const Segment& segment) const {
  if (held_.size() < kMaxHeldRanges) return true;
  const auto next = std::partition_point(held_.begin(), held_.end(), [&](const SeqRange& held) {
    return SeqDiff(held.end(), segment.seq) < 0;
  });
  return next != held_.end() && SeqDiff(next->seq, segment.seq + segment.length()) <= 0;
}

uint32_t ReceiveBuffer::Store(const Segment& segment) {
  ring_.WriteAhead(segment.seq - next_, segment.payload);
  if (segment.seq != next_) {
    Hold({segment.seq, segment.length()});
    return 0;
  }
  Advance(segment.length());
  const uint32_t own_end = next_;
  auto range = held_.begin();
  for (; range != held_.end() && SeqDiff(range->seq, next_) <= 0; ++range) {
    if (SeqDiff(range->end(), next_) > 0) Advance(range->end() - next_);
  }
  held_.erase(held_.begin(), range);
  return next_ - own_end;
}

void ReceiveBuffer::Skip(uint32_t count) {
  next_ += count;
  // Held bytes were placed by their distance from the old number. The peer sends them again.
  held_.clear();
}

uint32_t ReceiveBuffer::Read(std::span<char> out) {
  const auto count = static_cast<uint32_t>(std::min<size_t>(out.size(), unread()));
  ring_.Peek(0, out.first(count));
  ring_.Consume(count);
  return count;
}

bool ReceiveBuffer::ReopenWindow(uint32_t segment_size) {
  if (ring_.space() - window_ < std::min(segment_size, ring_.capacity() / 2)) return false;
  window_ = ring_.space();
  return true;
}

void ReceiveBuffer::Advance(uint32_t count) {
  ring_.Commit(count);
  next_ += count;
  // A peer may overrun the window and still find room.
  window_ -= std::min(count, window_);
}

void ReceiveBuffer::Hold(SeqRange range) {
  const auto first = std::partition_point(held_.begin(), held_.end(), [&](const SeqRange& held) {
    return SeqDiff(held.end(), range.seq) < 0;
  });
  uint32_t end = range.end();
  auto last = first;
  for (; last != held_.end() && SeqDiff(last->seq, end) <= 0; ++last) {
    if (SeqDiff(last->seq, range.seq) < 0) range.seq = last->seq;
    if (SeqDiff(last->end(), end) > 0) end = last->end();
  }
  held_.insert(held_.erase(first, last), {range.seq, end - range.seq});
}

}  // namespace p2p
