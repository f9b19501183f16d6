// MD5 (RFC 1321), for the protocols that ask for it. It is no protection against forgery.

#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace base {

struct MD5Context {
  std::array<uint32_t, 4> words;
  uint64_t bit_count;
  std::array<uint8_t, 64> block;
};

using MD5Digest = std::array<uint8_t, 16>;

void MD5Init(MD5Context* context);
void MD5Update(MD5Context* context, const void* data, size_t size);
// Wipes the context, which may hold part of a password.
MD5Digest MD5Final(MD5Context* context);

// The digest as 32 lower-case hexadecimal digits.
std::string MD5(std::string_view data);

}  // namespace base
