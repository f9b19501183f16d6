#include "p2p/base/pseudotcp_segment.h"

#include <sstream>

#include "base/net/byte_order.h"

namespace p2p {
namespace {

// The header opens with the conversation.
constexpr size_t kSeqOffset = 4;
constexpr size_t kAckOffset = 8;
constexpr size_t kReservedOffset = 12;
constexpr size_t kFlagsOffset = 13;
constexpr size_t kWindowOffset = 14;
constexpr size_t kTimestampOffset = 16;
constexpr size_t kEchoOffset = 20;

}  // namespace

std::optional<Segment> Segment::Parse(std::string_view datagram) {
  if (datagram.size() < kHeaderSize) return std::nullopt;
  const char* in = datagram.data();
  return Segment{.conversation = base::GetBE32(in),
                 .seq = base::GetBE32(in + kSeqOffset),
                 .ack = base::GetBE32(in + kAckOffset),
                 .flags = static_cast<uint8_t>(in[kFlagsOffset]),
                 .window = base::GetBE16(in + kWindowOffset),
                 .timestamp = base::GetBE32(in + kTimestampOffset),
                 .echo = base::GetBE32(in + kEchoOffset),
                 .payload = datagram.substr(kHeaderSize)};
}

void Segment::WriteHeader(char* out) const {
  base::SetBE32(out, conversation);
  base::SetBE32(out + kSeqOffset, seq);
  base::SetBE32(out + kAckOffset, ack);
  out[kReservedOffset] = 0;
  out[kFlagsOffset] = static_cast<char>(flags);
  base::SetBE16(out + kWindowOffset, window);
  base::SetBE32(out + kTimestampOffset, timestamp);
  base::SetBE32(out + kEchoOffset, echo);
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
