// Random texts and ids, for any thread. They come from the system's secure source, because
// credentials are made of them while others travel in the clear.

#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace base {

// Characters of the Base64 alphabet.
std::string CreateRandomString(int length);
uint32_t CreateRandomId();

// Switches to a predictable generator, so that a simulation repeats.
void SetRandomSeed(uint32_t seed);
// Switches back to the secure source, and seeds the generator that stands in should that fail.
void InitRandom(std::string_view text = {});

}  // namespace base
