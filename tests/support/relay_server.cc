#include "tests/support/relay_server.h"

#include <optional>

#include "base/deployment.h"
#include "p2p/base/relay_entry.h"
#include "p2p/base/stun_message.h"
#include "p2p/base/stun_request.h"
#include "tests/support/packet_listener.h"

namespace test {
namespace {

using base::SocketAddress;
using p2p::Protocol;
using p2p::StunMessage;
using Attribute = p2p::StunAttributeType;
using Type = p2p::StunMessageType;

StunMessage MakeMessage(Type type, std::string_view transaction_id) {
  StunMessage message(type, transaction_id);
  message.AddBytes(Attribute::kMagicCookie, base::kRelayCookie);
  return message;
}

}  // namespace

// The server's work for one protocol.
class RelayServer::Service : public base::HasSlots {
 public:
  Service(base::Thread* thread, const p2p::ProtocolAddress& address, std::atomic<uint64_t>* counter)
      : thread_(thread), listener_(thread, address), relayed_bytes_(counter) {
    listener_.SignalPacket.Connect(this, &Service::OnClientPacket);
    listener_.SignalClose.Connect(this,
                                  [this](const SocketAddress& from) { clients_.erase(from); });
  }

  const p2p::ProtocolAddress& address() const { return listener_.address(); }

 private:
  struct Client {
    PacketListener* allocation;
    std::optional<SocketAddress> locked_peer;
  };

  void OnClientPacket(std::string_view packet, const SocketAddress& from) {
    const auto client = clients_.find(from);
    if (!p2p::HasRelayCookie(packet, base::kRelayCookie)) {
      if (client == clients_.end() || !client->second.locked_peer) return;
      return Forward(client->second, packet, *client->second.locked_peer);
    }
    const std::optional<StunMessage> request = StunMessage::Parse(packet);
    if (!request) return;
    if (request->type() == Type::kAllocateRequest) return Allocate(*request, from);
    if (request->type() == Type::kSendRequest && client != clients_.end()) {
      OnSendRequest(*request, from, client->second);
    }
  }

  void Allocate(const StunMessage& request, const SocketAddress& from) {
    const auto* username = request.GetByteString(Attribute::kUsername);
    if (!username) {
      StunMessage refusal = MakeMessage(Type::kAllocateErrorResponse, request.transaction_id());
      refusal.AddError(p2p::kStunBadRequest);
      return listener_.SendTo(refusal.Serialize(), from);
    }

    PacketListener* const allocation = FindOrOpenAllocation(username->bytes());
    Client& client = clients_[from];
    if (client.allocation != allocation) client = {allocation};
    StunMessage response = MakeMessage(Type::kAllocateResponse, request.transaction_id());
    response.AddAddress(Attribute::kMappedAddress, allocation->address().address);
    listener_.SendTo(response.Serialize(), from);
  }

  PacketListener* FindOrOpenAllocation(const std::string& username) {
    std::unique_ptr<PacketListener>& entry = allocations_[username];
    if (entry) return entry.get();
    entry = std::make_unique<PacketListener>(
        thread_, p2p::ProtocolAddress{{address().address.ip(), 0}, address().protocol});
    entry->SignalPacket.Connect(
        this, [this, allocation = entry.get()](std::string_view packet, const SocketAddress& peer) {
          OnPeerPacket(allocation, packet, peer);
        });
    return entry.get();
  }

  void OnSendRequest(const StunMessage& request, const SocketAddress& from, Client& client) {
    const auto peer = request.GetIPv4Address(Attribute::kDestinationAddress);
    const auto* data = request.GetByteString(Attribute::kData);
    if (!peer || !data) return;
    Forward(client, data->bytes(), *peer);

    const auto* options = request.GetUInt32(Attribute::kOptions);
    if (!options || !options->GetBit(p2p::kRelayLockBit)) return;
    client.locked_peer = peer;
    StunMessage response = MakeMessage(Type::kSendResponse, request.transaction_id());
    response.AddUInt32(Attribute::kOptions, 1 << p2p::kRelayLockBit);
    listener_.SendTo(response.Serialize(), from);
  }

  void Forward(const Client& client, std::string_view packet, const SocketAddress& peer) {
    *relayed_bytes_ += packet.size();
    client.allocation->SendTo(packet, peer);
  }

  // Goes to the client that is locked to the peer, or else to any that holds the allocation.
  void OnPeerPacket(const PacketListener* allocation, std::string_view packet,
                    const SocketAddress& peer) {
    const SocketAddress* to = nullptr;
    bool locked = false;
    for (const auto& [address, client] : clients_) {
      if (client.allocation != allocation) continue;
      locked = client.locked_peer == peer;
      if (!to || locked) to = &address;
      if (locked) break;
    }
    if (!to) return;

    *relayed_bytes_ += packet.size();
    if (locked && !p2p::HasRelayCookie(packet, base::kRelayCookie)) {
      return listener_.SendTo(packet, *to);
    }
    StunMessage indication = MakeMessage(Type::kDataIndication, p2p::CreateStunTransactionId());
    indication.AddAddress(Attribute::kPeerAddress, peer);
    indication.AddBytes(Attribute::kData, packet);
    listener_.SendTo(indication.Serialize(), *to);
  }

  base::Thread* const thread_;
  PacketListener listener_;
  std::atomic<uint64_t>* const relayed_bytes_;
  std::map<std::string, std::unique_ptr<PacketListener>> allocations_;  // By user name.
  std::map<SocketAddress, Client> clients_;
};

RelayServer::RelayServer(base::Thread* thread, uint32_t ip) {
  for (const Protocol protocol : {Protocol::kUdp, Protocol::kTcp, Protocol::kSslTcp}) {
    services_[protocol] =
        std::make_unique<Service>(thread, p2p::ProtocolAddress{{ip, 0}, protocol}, &relayed_bytes_);
  }
}

RelayServer::~RelayServer() = default;

const p2p::ProtocolAddress& RelayServer::address(Protocol protocol) const {
  return services_.at(protocol)->address();
}

std::string RelayServer::ConfigText(const std::vector<Protocol>& protocols) const {
  std::string text = "relay.ip=" + address(Protocol::kUdp).address.IPAsString();
  for (const Protocol protocol : protocols) {
    text += ",relay." + std::string(p2p::ProtoToString(protocol)) +
            "_port=" + address(protocol).address.PortAsString();
  }
  return text;
}

}  // namespace test
