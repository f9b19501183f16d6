// Big-endian integers in place, for packet paths that cannot afford a ByteBuffer's copy.

#pragma once

#include <cstdint>

namespace base {

inline uint16_t GetBE16(const char* in) {
  return static_cast<uint16_t>(static_cast<uint8_t>(in[0]) << 8 | static_cast<uint8_t>(in[1]));
}

inline uint32_t GetBE32(const char* in) { return uint32_t{GetBE16(in)} << 16 | GetBE16(in + 2); }

inline void SetBE16(char* out, uint16_t value) {
  out[0] = static_cast<char>(value >> 8);
  out[1] = static_cast<char>(value);
}

inline void SetBE32(char* out, uint32_t value) {
  SetBE16(out, static_cast<uint16_t>(value >> 16));
  SetBE16(out + 2, static_cast<uint16_t>(value));
}

}  // namespace base
