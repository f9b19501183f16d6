// The surroundings of a port allocator, as a test dictates them.

#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/net/network.h"
#include "base/net/socket_address.h"
#include "p2p/base/http_port_allocator.h"

namespace test {

class FakeNetworks : public base::NetworkManager {
 public:
  explicit FakeNetworks(std::vector<std::string> dotted = {}) : addresses(std::move(dotted)) {}

  std::vector<std::string> addresses;

 private:
  void CreateNetworks(std::vector<std::unique_ptr<base::Network>>* networks) override {
    for (const std::string& address : addresses) {
      networks->push_back(
          std::make_unique<base::Network>(address, base::SocketAddress::StringToIP(address)));
    }
  }
};

// Every session gets the first server as its relay.
class FakeRelayDirectory final : public p2p::RelayDirectory {
 public:
  std::string GetCarrier() const override { return carrier; }
  std::vector<std::string> GetServerList() const override { return servers; }
  std::string GetRelayConfig(const std::string& key) override {
    keys.push_back(key);
    return servers.empty() ? "" : servers.front();
  }

  std::string carrier = p2p::kOtherCarrier;
  std::vector<std::string> servers;
  std::vector<std::string> keys;
};

}  // namespace test
