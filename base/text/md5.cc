#include "base/text/md5.h"

#include <algorithm>
#include <bit>

#include "base/text/crypt_string.h"
#include "base/text/hex.h"

namespace base {
namespace {

constexpr size_t kBlockSize = 64;
constexpr size_t kLengthSize = 8;

// Entry i is the whole part of 2^32 * |sin(i + 1)|.
constexpr uint32_t kSines[] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};
constexpr int kRotations[4][4] = {
    {7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

// Step i of a round takes the block's word (first + i * stride) % 16.
struct WordOrder {
  int first;
  int stride;
};
constexpr WordOrder kWordOrders[] = {{0, 1}, {1, 5}, {5, 3}, {0, 7}};

uint32_t Mix(int round, uint32_t x, uint32_t y, uint32_t z) {
  switch (round) {
    case 0:
      return (x & y) | (~x & z);
    case 1:
      return (x & z) | (y & ~z);
    case 2:
      return x ^ y ^ z;
    default:
      return y ^ (x | ~z);
  }
}

uint32_t WordAt(const MD5Context& context, int index) {
  uint32_t word = 0;
  for (int i = 3; i >= 0; --i) word = word << 8 | context.block[index * 4 + i];
  return word;
}

void DigestBlock(MD5Context* context) {
  std::array<uint32_t, 4> state = context->words;
  for (int round = 0; round < 4; ++round) {
    const WordOrder order = kWordOrders[round];
    for (int step = 0; step < 16; ++step) {
      const auto [a, b, c, d] = state;
      const uint32_t sum = a + Mix(round, b, c, d) + kSines[round * 16 + step] +
                           WordAt(*context, (order.first + step * order.stride) % 16);
      state = {d, b + std::rotl(sum, kRotations[round][step % 4]), b, c};
    }
  }
  for (size_t i = 0; i < state.size(); ++i) context->words[i] += state[i];
}

size_t BytesInBlock(const MD5Context& context) { return context.bit_count / 8 % kBlockSize; }

}  // namespace

void MD5Init(MD5Context* context) {
  *context = {.words = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476}};
}

void MD5Update(MD5Context* context, const void* data, size_t size) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  while (size > 0) {
    const size_t held = BytesInBlock(*context);
    const size_t taken = std::min(size, kBlockSize - held);
    std::copy_n(bytes, taken, context->block.begin() + held);
    context->bit_count += taken * 8;
    bytes += taken;
    size -= taken;
    if (held + taken == kBlockSize) DigestBlock(context);
  }
}

MD5Digest MD5Final(MD5Context* context) {
  uint8_t length[kLengthSize];
  for (size_t i = 0; i < kLengthSize; ++i) {
    length[i] = static_cast<uint8_t>(context->bit_count >> 8 * i);
  }

  uint8_t padding = 0x80;
  do {
    MD5Update(context, &padding, 1);
    padding = 0;
  } while (BytesInBlock(*context) != kBlockSize - kLengthSize);
  MD5Update(context, length, kLengthSize);

  MD5Digest digest;
  for (size_t i = 0; i < digest.size(); ++i) {
    digest[i] = static_cast<uint8_t>(context->words[i / 4] >> 8 * (i % 4));
  }
  Wipe(context, sizeof *context);
  return digest;
}

std::string MD5(std::string_view data) {
  MD5Context context;
  MD5Init(&context);
  MD5Update(&context, data.data(), data.size());
  const MD5Digest digest = MD5Final(&context);
  return HexEncode({reinterpret_cast<const char*>(digest.data()), digest.size()});
}

}  // namespace base
