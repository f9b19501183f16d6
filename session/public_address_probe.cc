#include "session/public_address_probe.h"

#include <utility>

#include "p2p/base/stun_port.h"

namespace p2p {

PublicAddressProbe::PublicAddressProbe(base::Thread* worker_thread, base::NetworkManager* networks)
    : worker_thread_(worker_thread), networks_(networks) {}

PublicAddressProbe::~PublicAddressProbe() = default;

void PublicAddressProbe::Start(std::vector<base::SocketAddress> stun_servers) {
  worker_thread_->Post(&worker_calls_,
                       [this, servers = std::move(stun_servers)] { CreatePorts(servers); });
}

void PublicAddressProbe::CreatePorts(const std::vector<base::SocketAddress>& stun_servers) {
  // A port asks for ever, so none may be left that nothing would end.
  ports_.clear();
  if (public_address_ != 0) return;

  std::vector<base::Network*> networks;
  networks_->GetNetworks(&networks);
  for (base::Network* network : networks) {
    for (const base::SocketAddress& server : stun_servers) {
      const base::SocketAddress any_port(network->ip(), 0);
      ports_.push_back(
          std::make_unique<StunPort>(worker_thread_, nullptr, network, any_port, server));
      ports_.back()->SignalAddressReady.Connect(this, &PublicAddressProbe::OnStunAddressReady);
      ports_.back()->PrepareAddress();
    }
  }
}

void PublicAddressProbe::OnStunAddressReady(Port* port) {
  if (public_address_ != 0) return;
  if (!port->candidates().empty()) public_address_ = port->candidates().front().address.ip();
  worker_thread_->Post(&worker_calls_, [this] { ports_.clear(); });
}

}  // namespace p2p
