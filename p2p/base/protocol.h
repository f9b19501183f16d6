// The protocols over which a port or a relay server is reached.

#pragma once

#include <optional>
#include <string_view>

#include "base/net/socket_address.h"

namespace p2p {

enum class Protocol { kUdp = 0, kTcp = 1, kSslTcp = 2 };

// As candidates name them: "udp", "tcp" and "ssltcp".
std::string_view ProtoToString(Protocol protocol);
std::optional<Protocol> StringToProto(std::string_view text);

struct ProtocolAddress {
  bool operator==(const ProtocolAddress& other) const = default;

  base::SocketAddress address;
  Protocol protocol = Protocol::kUdp;
};

}  // namespace p2p
