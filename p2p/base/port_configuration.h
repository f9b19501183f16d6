// The STUN and relay servers that an allocator session builds its ports on. A plain value.

#pragma once

#include <string>
#include <utility>
#include <vector>

#include "p2p/base/protocol.h"

namespace p2p {

struct PortConfiguration {
  struct RelayServer {
    std::vector<ProtocolAddress> addresses;  // The most preferred first.
    float preference_modifier = 0;
  };

  void AddRelay(std::vector<ProtocolAddress> addresses, float preference_modifier) {
    relays.push_back({std::move(addresses), preference_modifier});
  }

  std::vector<base::SocketAddress> stun_addresses;
  std::string username;  // Each relay port replaces it with a fresh one.
  std::string password;
  std::string magic_cookie;
  std::vector<RelayServer> relays;
};

}  // namespace p2p
