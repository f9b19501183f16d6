#include "p2p/base/pseudotcp_report.h"

#include "base/net/byte_order.h"

namespace p2p {
namespace {

// The payload opens with the control code.
constexpr size_t kKindOffset = 1;
constexpr size_t kReasonOffset = 2;
constexpr size_t kLastSeqOffset = 3;
constexpr size_t kLastTimestampOffset = 7;
constexpr size_t kLastReceiveTickOffset = 11;
constexpr size_t kCoveredEndOffset = 15;
constexpr size_t kRangeLengthOffset = 4;  // Within a range, after its start.

constexpr char kContinuationKind = 0;
constexpr char kFirstKind = 1;

}  // namespace

std::optional<AckReport> AckReport::Parse(std::string_view payload) {
  if (payload.size() < kBareSize) return std::nullopt;
  const char* in = payload.data();
  AckReport report{.first = in[kKindOffset] == kFirstKind,
                   .reason = static_cast<AckReason>(in[kReasonOffset]),
                   .last_seq = base::GetBE32(in + kLastSeqOffset),
                   .last_timestamp = base::GetBE32(in + kLastTimestampOffset),
                   .last_receive_tick = base::GetBE32(in + kLastReceiveTickOffset)};
  if (payload.size() >= kRangesOffset + kRangeSize) {
    report.covered_end = base::GetBE32(in + kCoveredEndOffset);
    report.encoded_ranges = payload.substr(kRangesOffset);
  }
  return report;
}

size_t AckReport::Write(std::span<const SeqRange> ranges, char* out) const {
  out[0] = static_cast<char>(Segment::kReportCode);
  out[kKindOffset] = first ? kFirstKind : kContinuationKind;
  out[kReasonOffset] = static_cast<char>(reason);
  base::SetBE32(out + kLastSeqOffset, last_seq);
  base::SetBE32(out + kLastTimestampOffset, last_timestamp);
  base::SetBE32(out + kLastReceiveTickOffset, last_receive_tick);
  if (ranges.empty()) return kBareSize;

  base::SetBE32(out + kCoveredEndOffset, covered_end);
  size_t size = kRangesOffset;
  for (const SeqRange& held : ranges) {
    base::SetBE32(out + size, held.seq);
    base::SetBE32(out + size + kRangeLengthOffset, held.length);
    size += kRangeSize;
  }
  return size;
}

SeqRange AckReport::range(size_t index) const {
  const char* in = encoded_ranges.data() + index * kRangeSize;
  return {base::GetBE32(in), base::GetBE32(in + kRangeLengthOffset)};
}

}  // namespace p2p
