// The payload of the control segment with which the selective engine acknowledges: why it is sent,
// what was last received, and which ranges are held beyond the first gap.

#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "p2p/base/pseudotcp_segment.h"

namespace p2p {

// What the segment was that caused an acknowledgement.
enum class AckReason : uint8_t {
  kNone = 0,  // There was none: a window update, or a timer.
  kEmptyOld = 1,
  kDataOld = 2,
  kEmptyInOrder = 3,
  kDataInOrder = 4,
  kEmptyAhead = 5,
  kDataAhead = 6,
};

struct AckReport {
  static constexpr size_t kBareSize = 15;
  static constexpr size_t kRangesOffset = 19;
  static constexpr size_t kRangeSize = 8;

  // The ranges stay in `payload`. Nothing when it is too short.
  static std::optional<AckReport> Parse(std::string_view payload);
  // Writes the payload with `ranges` and returns its size.
  size_t Write(std::span<const SeqRange> ranges, char* out) const;

  size_t range_count() const { return encoded_ranges.size() / kRangeSize; }
  SeqRange range(size_t index) const;

  // Else it continues a report whose ranges did not fit one datagram: a peer may send one, we do
  // not.
  bool first = true;
  AckReason reason = AckReason::kNone;
  uint32_t last_seq = 0;
  uint32_t last_timestamp = 0;
  uint32_t last_receive_tick = 0;
  uint32_t covered_end = 0;  // This datagram says nothing about what lies before it.
  std::string_view encoded_ranges = {};
};

}  // namespace p2p
