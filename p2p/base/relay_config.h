// One entry of the host's list of relay and STUN servers, a text of the form
// "relay.ip=192.0.2.1,relay.udp_port=19295,stun.ip=192.0.2.2,stun.port=3478". A plain value.

#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "p2p/base/protocol.h"

namespace p2p {

class RelayConfig {
 public:
  static constexpr char kRelayHost[] = "relay.ip";
  static constexpr char kRelayUdpPort[] = "relay.udp_port";
  static constexpr char kRelayTcpPort[] = "relay.tcp_port";
  static constexpr char kRelaySslTcpPort[] = "relay.ssltcp_port";
  static constexpr char kStunHost[] = "stun.ip";
  static constexpr char kStunPort[] = "stun.port";
  static constexpr char kUsername[] = "username";
  static constexpr char kPassword[] = "password";
  static constexpr char kMagicCookie[] = "magic_cookie";

  using Values = std::map<std::string, std::string, std::less<>>;

  // Skips what is malformed. Of two values for a key, the later one holds.
  explicit RelayConfig(std::string_view text);

  const Values& values() const { return values_; }
  bool empty() const { return values_.empty(); }
  // Empty when the key is absent.
  std::string Get(std::string_view key) const;

  // `host` with each relay port that is given, UDP first. Looking the name up may block.
  std::vector<ProtocolAddress> RelayAddresses(std::string_view host) const;
  // The text without its password.
  std::string ToLogText() const;

 private:
  Values values_;
};

}  // namespace p2p
