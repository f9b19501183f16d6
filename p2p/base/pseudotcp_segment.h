// A pseudo-TCP datagram: a 24-byte header and a payload.

#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace p2p {

// How far `a` lies ahead of `b`. Sequence numbers wrap, so they are compared only through this.
constexpr int32_t SeqDiff(uint32_t a, uint32_t b) { return static_cast<int32_t>(a - b); }

struct SeqRange {
  uint32_t end() const { return seq + length; }

  uint32_t seq = 0;
  uint32_t length = 0;
};

struct Segment {
  static constexpr size_t kHeaderSize = 24;
  static constexpr size_t kMaxDatagramSize = 65535;

  static constexpr uint8_t kControlFlag = 0x02;
  static constexpr uint8_t kResetFlag = 0x04;

  // The first payload byte of a control segment.
  static constexpr uint8_t kConnectCode = 0;
  static constexpr uint8_t kReportCode = 254;

  // The payload stays in `datagram`. Nothing when it is shorter than a header.
  static std::optional<Segment> Parse(std::string_view datagram);
  void WriteHeader(char* out) const;
  std::string ToString() const;

  uint32_t length() const { return static_cast<uint32_t>(payload.size()); }
  bool is_control() const { return flags & kControlFlag; }
  bool HasCode(uint8_t code) const {
    return is_control() && !payload.empty() && static_cast<uint8_t>(payload[0]) == code;
  }
  bool Covers(uint32_t number) const { return number - seq < length(); }

  uint32_t conversation = 0;
  uint32_t seq = 0;
  uint32_t ack = 0;
  uint8_t flags = 0;
  uint16_t window = 0;
  uint32_t timestamp = 0;
  uint32_t echo = 0;  // 0 for none.
  std::string_view payload;
};

}  // namespace p2p
