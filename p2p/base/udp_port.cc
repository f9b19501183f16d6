#include "p2p/base/udp_port.h"

#include <utility>

#include "p2p/base/connection.h"

namespace p2p {

UDPPort::UDPPort(base::Thread* thread, std::string type, base::SocketFactory* factory,
                 base::Network* network, const base::SocketAddress& address)
    : Port(thread, std::move(type), factory, network) {
  std::unique_ptr<base::AsyncPacketSocket> socket = CreatePacketSocket(Protocol::kUdp);
  if (!socket || socket->Bind(address) < 0) return;
  socket_ = std::move(socket);
  socket_->SignalReadPacket.Connect(
      this, [this](const char* data, size_t size, const base::SocketAddress& source,
                   base::AsyncPacketSocket*) {
        OnDatagram({data, size}, source);
      });
}

void UDPPort::PrepareAddress() {
  if (!socket_) {
    SignalAddressError(this);
    return;
  }
  const base::SocketAddress address = socket_->GetLocalAddress();
  stat_record_.Begin(*this, Protocol::kUdp, address.ToString());
  stat_record_.File("start");
  AddAddress(address, Protocol::kUdp, /*final=*/true);
}

Connection* UDPPort::CreateConnection(const Candidate& remote, CandidateOrigin /*origin*/) {
  if (StringToProto(remote.protocol) != Protocol::kUdp) return nullptr;
  return AddConnection(std::make_unique<ProxyConnection>(this, 0, remote));
}

int UDPPort::SendTo(std::string_view packet, const base::SocketAddress& address,
                    PacketKind /*kind*/) {
  if (!socket_) return Fail(base::SocketError::kNotSocket);
  const int sent = socket_->SendTo(packet.data(), packet.size(), address);
  return sent < 0 ? Fail(socket_->GetError()) : sent;
}

int UDPPort::SetOption(base::SocketOption option, int value) {
  return socket_ ? socket_->SetOption(option, value) : Fail(base::SocketError::kNotSocket);
}

}  // namespace p2p
