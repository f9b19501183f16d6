// One address at which an endpoint may be reached, with the credentials to check it. A plain value.

#pragma once

#include <cstdint>
#include <string>

#include "base/net/socket_address.h"

namespace p2p {

struct Candidate {
  // The preference and the network's name only rank and describe, so they do not count.
  bool IsEquivalent(const Candidate& other) const {
    return name == other.name && protocol == other.protocol && address == other.address &&
           username == other.username && password == other.password && type == other.type &&
           generation == other.generation;
  }

  std::string name;      // Of the channel.
  std::string protocol;  // "udp", "tcp" or "ssltcp".
  base::SocketAddress address;
  float preference = 0;
  std::string username;
  std::string password;
  std::string type;  // "local", "stun" or "relay".
  std::string network_name;
  uint32_t generation = 0;
};

// With six significant digits, whatever the locale: "1", "0.9".
std::string FormatPreference(double preference);

}  // namespace p2p
