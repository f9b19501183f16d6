// Moves known bytes on a blocking socket. Each function stops early when the connection ends.

#pragma once

#include <cstdint>

#include "base/net/native_socket.h"

namespace test {

// The first `size` bytes of BytePattern. Gives how many were sent.
uint64_t SendPattern(base::NativeSocket& socket, uint64_t size);
// Gives how many arrived before the first wrong one. A slow reader rests after every read.
uint64_t ReceivePattern(base::NativeSocket& socket, uint64_t size, int rest_ms = 0);

// The median time, in seconds, that an echo takes over `size` bytes. 0 on failure.
double MedianRoundTrip(base::NativeSocket& socket, size_t size, int rounds);

// Until `from` ends. With one socket for both, this is an echo.
void Forward(base::NativeSocket& from, base::NativeSocket& to);

}  // namespace test
