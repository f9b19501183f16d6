// Learns this machine's public address: it asks every STUN server from every local network, and
// keeps the first answer. Its owner deletes it on the worker thread, or after that has stopped.

#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/net/network.h"
#include "base/net/socket_address.h"
#include "base/thread/signal.h"
#include "base/thread/thread.h"

namespace p2p {

class Port;

class PublicAddressProbe : public base::HasSlots {
 public:
  // Borrows both, and uses the networks on the worker thread.
  PublicAddressProbe(base::Thread* worker_thread, base::NetworkManager* networks);
  ~PublicAddressProbe() override;

  // Any thread may call these two.
  void Start(std::vector<base::SocketAddress> stun_servers);
  // 0 until it is known.
  uint32_t public_address() const { return public_address_; }

 private:
  void CreatePorts(const std::vector<base::SocketAddress>& stun_servers);
  void OnStunAddressReady(Port* port);

  base::Thread* const worker_thread_;
  base::NetworkManager* const networks_;
  std::atomic<uint32_t> public_address_ = 0;
  std::vector<std::unique_ptr<Port>> ports_;
  base::MessageHandler worker_calls_;
};

}  // namespace p2p
