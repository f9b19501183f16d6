#include "p2p/base/pseudotcp_segment.h"

#include <sstream>

#include "base/net/byte_order.h"

namespace p2p {

std::optional<Segment> Segment::Parse(std::string_view datagram) {
  if (datagram.size() < kHeaderSize) return std::nullopt;
  const char* in = datagram.data();
  return Segment{.conversation = base::GetBE32(in),
                 .seq = base::GetBE32(in + 4),
                 .ack = base::GetBE32(in + 8),
                 .flags = static_cast<uint8_t>(in[13]),
                 .window = base::GetBE16(in + 14),
                 .timestamp = base::GetBE32(in + 16),
                 .echo = base::GetBE32(in + 20),
                 .payload = datagram.substr(kHeaderSize)};
}

void Segment::WriteHeader(char* out) const {
  base::SetBE32(out, conversation);
  base::SetBE32(out + 4, seq);
  base::SetBE32(out + 8, ack);
  out[12] = 0;
  out[13] = static_cast<char>(flags);
  base::SetBE16(out + 14, window);
  base::SetBE32(out + 16, timestamp);
  base::SetBE32(out + 20, echo);
}

std::string Segment::ToString() const {
  constexpr uint32_t kTickModulus = 10'000;
  std::ostringstream text;
  text << "<CONV=" << conversation << "><FLG=" << int{flags} << "><SEQ=" << seq << ":"
       << seq + length() << "><ACK=" << ack << "><WND=" << window
       << "><TS=" << timestamp % kTickModulus << "><TSR=" << echo % kTickModulus
       << "><LEN=" << length() << ">";
  return text.str();
}

}  // namespace p2p
