// The system's cryptographic random source. Each platform folder implements it.

#pragma once

#include <cstddef>

namespace base {

bool FillSecureRandom(void* buffer, size_t size);

}  // namespace base
