// The estimate of a path's MTU, by trying the plateaus of RFC 1191 from the largest down.

#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "base/net/native_socket.h"

namespace base {

// The first packet size that fits, or nothing when a probe fails. The smallest, which every IPv4
// path must carry, is not tried.
std::optional<uint16_t> EstimatePathMTU(const std::function<NativeSocket::Probe(int size)>& probe);

}  // namespace base
