// The networks on which a companion program of this host can be reached.

#pragma once

#include <vector>

#include "base/net/network.h"

namespace p2p {

// The local networks as of the first call, then "localhost". Any thread may call it.
const std::vector<base::Network>& GetLoopbackNetworkList();

}  // namespace p2p
