// The port that offers the local address of one UDP socket.

#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "p2p/base/candidate_record.h"
#include "p2p/base/port.h"

namespace p2p {

class UDPPort : public Port {
 public:
  UDPPort(base::Thread* thread, base::SocketFactory* factory, base::Network* network,
          const base::SocketAddress& address)
      : UDPPort(thread, kLocalPortType, factory, network, address) {}

  // Fires SignalAddressError when the socket could not be bound.
  void PrepareAddress() override;
  Connection* CreateConnection(const Candidate& remote, CandidateOrigin origin) override;
  int SendTo(std::string_view packet, const base::SocketAddress& address, PacketKind kind) override;
  int SetOption(base::SocketOption option, int value) override;

 protected:
  UDPPort(base::Thread* thread, std::string type, base::SocketFactory* factory,
          base::Network* network, const base::SocketAddress& address);

  virtual void OnDatagram(std::string_view packet, const base::SocketAddress& source) {
    Dispatch(packet, source);
  }

 private:
  std::unique_ptr<base::AsyncPacketSocket> socket_;  // Null when it could not be bound.
  CandidateRecord stat_record_;
};

}  // namespace p2p
