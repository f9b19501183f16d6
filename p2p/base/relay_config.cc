#include "p2p/base/relay_config.h"

#include "base/text/ascii.h"
#include "base/text/number.h"

namespace p2p {
namespace {

constexpr std::string_view kBlanks = " \t\r\n";

struct RelayPortKey {
  const char* key;
  Protocol protocol;
};

constexpr RelayPortKey kRelayPortKeys[] = {
    {RelayConfig::kRelayUdpPort, Protocol::kUdp},
    {RelayConfig::kRelayTcpPort, Protocol::kTcp},
    {RelayConfig::kRelaySslTcpPort, Protocol::kSslTcp},
};

}  // namespace

RelayConfig::RelayConfig(std::string_view text) {
  for (const std::string_view entry : base::SplitString(text, ",")) {
    const size_t equals = entry.find('=');
    if (equals == std::string_view::npos) continue;
    const std::string_view key = base::Trim(entry.substr(0, equals), kBlanks);
    const std::string_view value = base::Trim(entry.substr(equals + 1), kBlanks);
    if (!key.empty() && !value.empty()) values_[std::string(key)] = value;
  }
}

std::string RelayConfig::Get(std::string_view key) const {
  const auto entry = values_.find(key);
  return entry == values_.end() ? std::string() : entry->second;
}

std::vector<ProtocolAddress> RelayConfig::RelayAddresses(std::string_view host) const {
  base::SocketAddress address(host, 0, /*resolve=*/true);
  std::vector<ProtocolAddress> addresses;
  for (const RelayPortKey& port_key : kRelayPortKeys) {
    const std::string port = Get(port_key.key);
    if (port.empty()) continue;
    address.SetPort(base::ParseLeadingNumber(port));
    addresses.push_back({address, port_key.protocol});
  }
  return addresses;
}

std::string RelayConfig::ToLogText() const {
  std::string text;
  for (const auto& [key, value] : values_) {
    if (key != kPassword) text += (text.empty() ? "" : ",") + key + '=' + value;
  }
  return text;
}

}  // namespace p2p
