#include "base/text/random.h"

#include <atomic>
#include <chrono>
#include <span>

#include "base/io/log.h"
#include "base/text/base64.h"
#include "base/text/secure_random.h"

namespace base {
namespace {

constexpr uint32_t kMultiplier = 214013;
constexpr uint32_t kIncrement = 2531011;

constinit std::atomic<uint32_t> generator_state = 1;
constinit std::atomic<bool> initialised = false;
constinit std::atomic<bool> predictable = false;

char NextGeneratedByte() {
  uint32_t state = generator_state;
  uint32_t next = 0;
  do {
    next = state * kMultiplier + kIncrement;
  } while (!generator_state.compare_exchange_weak(state, next));
  return static_cast<char>(next >> 16);
}

void Fill(std::span<char> bytes) {
  if (!predictable) {
    if (FillSecureRandom(bytes.data(), bytes.size())) return;
    LOG(kError) << "The secure random source failed; random values can be guessed";
    if (!initialised) InitRandom();
  }
  for (char& byte : bytes) byte = NextGeneratedByte();
}

}  // namespace

std::string CreateRandomString(int length) {
  if (length <= 0) return {};
  std::string text(length, '\0');
  Fill(text);
  for (char& c : text) c = Base64::kAlphabet[c & 63];
  return text;
}

uint32_t CreateRandomId() {
  char bytes[4];
  Fill(bytes);
  uint32_t id = 0;
  for (const unsigned char byte : bytes) id = id >> 8 | uint32_t{byte} << 24;
  return id;
}

void SetRandomSeed(uint32_t seed) {
  generator_state = seed;
  initialised = true;
  predictable = true;
}

void InitRandom(std::string_view text) {
  uint32_t hash = 0;
  for (const char c : text) hash = hash * 5 + static_cast<int8_t>(c);
  uint32_t seed = 0;
  if (!FillSecureRandom(&seed, sizeof seed)) {
    seed = static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  }
  generator_state = seed ^ hash;
  initialised = true;
  predictable = false;
}

}  // namespace base
