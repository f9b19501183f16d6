#include "p2p/base/pseudotcp_report.h"

#include "base/net/byte_order.h"

namespace p2p {

std::optional<AckReport> AckReport::Parse(std::string_view payload) {
  if (payload.size() < kBareSize) return std::nullopt;
  const char* in = payload.data();
  AckReport report{.first = in[1] == 1,
                   .reason = static_cast<AckReason>(in[2]),
                   .last_seq = base::GetBE32(in + 3),
                   .last_timestamp = base::GetBE32(in + 7),
                   .last_receive_tick = base::GetBE32(in + 11)};
  if (payload.size() >= kRangesOffset + kRangeSize) {
    report.covered_end = base::GetBE32(in + kBareSize);
    report.encoded_ranges = payload.substr(kRangesOffset);
  }
  return report;
}

size_t AckReport::Write(std::span<const SeqRange> ranges, char* out) const {
  out[0] = static_cast<char>(Segment::kReportCode);
  out[1] = first ? 1 : 0;
  out[2] = static_cast<char>(reason);
  base::SetBE32(out + 3, last_seq);
  base::SetBE32(out + 7, last_timestamp);
  base::SetBE32(out + 11, last_receive_tick);
  if (ranges.empty()) return kBareSize;

  base::SetBE32(out + kBareSize, covered_end);
  size_t size = kRangesOffset;
  for (const SeqRange& held : ranges) {
    base::SetBE32(out + size, held.seq);
    base::SetBE32(out + size + 4, held.length);
    size += kRangeSize;
  }
  return size;
}

SeqRange AckReport::range(size_t index) const {
  const char* in = encoded_ranges.data() + index * kRangeSize;
  return {base::GetBE32(in), base::GetBE32(in + 4)};
}

}  // namespace p2p
