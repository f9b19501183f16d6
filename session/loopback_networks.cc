#include "session/loopback_networks.h"

#include "base/net/socket_address.h"
#include "base/thread/immortal.h"

namespace p2p {
namespace {

struct LoopbackNetworks {
  LoopbackNetworks() {
    base::NetworkManager manager;
    std::vector<base::Network*> local;
    manager.GetNetworks(&local);
    for (const base::Network* network : local) list.push_back(*network);
    list.emplace_back("localhost", base::kLoopbackIP);
  }

  std::vector<base::Network> list;
};

}  // namespace

const std::vector<base::Network>& GetLoopbackNetworkList() {
  static base::Immortal<LoopbackNetworks> networks;
  return networks->list;
}

}  // namespace p2p
