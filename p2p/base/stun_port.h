// The UDP port that offers its socket's address as a STUN server sees it. It asks again every ten
// seconds, which keeps the NAT's mapping alive; each answer adds the candidate once more.

#pragma once

#include <string_view>

#include "p2p/base/stun_request.h"
#include "p2p/base/udp_port.h"

namespace p2p {

class StunPort : public UDPPort {
 public:
  StunPort(base::Thread* thread, base::SocketFactory* factory, base::Network* network,
           const base::SocketAddress& address, base::SocketAddress server);

  // A refusal or a silence fires SignalAddressError, and the port tries again.
  void PrepareAddress() override;
  // Asks another server, once.
  void PrepareSecondaryAddress(const base::SocketAddress& server);

 private:
  friend class StunPortBindingRequest;

  void OnDatagram(std::string_view packet, const base::SocketAddress& source) override;

  const base::SocketAddress server_addr_;
  StunRequestManager requests_;
};

}  // namespace p2p
