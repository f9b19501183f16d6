#include "p2p/base/port.h"

#include <algorithm>
#include <utility>

#include "base/net/async_ssl_socket.h"
#include "base/net/async_tcp_socket.h"
#include "base/net/async_udp_socket.h"
#include "base/net/network.h"
#include "base/net/socket_server.h"
#include "base/text/random.h"
#include "base/thread/thread.h"
#include "p2p/base/connection.h"
#include "p2p/base/port_proxy_settings.h"
#include "p2p/base/stun_request.h"

namespace p2p {
namespace {

constexpr uint32_t kStartPeriodOverMessage = 1;
constexpr int kStartPeriodMs = 30'000;

// The sender tells its answers from other packets by the user name that they repeat.
StunMessage MakeAnswer(StunMessageType type, const StunMessage& request) {
  StunMessage answer(type, request.transaction_id());
  if (const auto* username = request.GetByteString(StunAttributeType::kUsername)) {
    answer.AddBytes(StunAttributeType::kUsername, username->bytes());
  }
  return answer;
}

}  // namespace

Port::Port(base::Thread* thread, std::string type, base::SocketFactory* factory,
           base::Network* network)
    : thread_(thread),
      factory_(factory ? factory : thread->socketserver()),
      type_(std::move(type)),
      network_(network),
      username_frag_(base::CreateRandomString(kCredentialLength)),
      password_(base::CreateRandomString(kCredentialLength)) {}

Port::~Port() = default;

void Port::Start() {
  if (lifetime_ != Lifetime::kBeforeStart) return;
  lifetime_ = Lifetime::kStarted;
  thread_->PostDelayed(kStartPeriodMs, this, kStartPeriodOverMessage);
}

void Port::OnMessage(base::Message& /*message*/) {
  lifetime_ = Lifetime::kStartPeriodOver;
  ExpireIfUnused();
}

void Port::ExpireIfUnused() {
  if (lifetime_ != Lifetime::kStartPeriodOver || !connections_.empty()) return;
  if (SignalDestroyed(this)) SignalExpired(this);
}

void Port::SetCredentials(std::string username_fragment, std::string password) {
  username_frag_ = std::move(username_fragment);
  password_ = std::move(password);
}

int Port::Fail(int error) {
  error_ = error;
  return -1;
}

void Port::AddAddress(const base::SocketAddress& address, Protocol protocol, bool final) {
  // Keep-alives and refreshes confirm the same address again, for as long as the port lives.
  const std::string protocol_name(ProtoToString(protocol));
  const bool known =
      std::any_of(candidates_.begin(), candidates_.end(), [&](const Candidate& held) {
        return held.address == address && held.protocol == protocol_name;
      });
  if (!known) {
    candidates_.push_back({.name = name_,
                           .protocol = protocol_name,
                           .address = address,
                           .preference = preference_,
                           .username = username_frag_,
                           .password = password_,
                           .type = type_,
                           .network_name = network_->name(),
                           .generation = generation_});
  }
  if (final) SignalAddressReady(this);
}

Connection* Port::GetConnection(const base::SocketAddress& remote) const {
  const auto entry = connections_.find(remote);
  return entry == connections_.end() ? nullptr : entry->second.get();
}

Connection* Port::AddConnection(std::unique_ptr<Connection> connection) {
  Connection* const added = connection.get();
  const std::unique_ptr<Connection> replaced =
      std::exchange(connections_[added->remote_candidate().address], std::move(connection));
  if (replaced) replaced->SignalDestroyed(replaced.get());
  SignalConnectionCreated(this, added);
  return added;
}

void Port::OnConnectionDestroyed(Connection* connection) {
  connections_.erase(connections_.find(connection->remote_candidate().address));
  ExpireIfUnused();
}

std::unique_ptr<base::AsyncPacketSocket> Port::CreatePacketSocket(Protocol protocol) const {
  if (protocol == Protocol::kUdp) {
    auto socket = factory_->CreateAsyncSocket(base::SocketType::kDatagram);
    return socket ? std::make_unique<base::AsyncUDPSocket>(std::move(socket)) : nullptr;
  }
  std::unique_ptr<base::AsyncSocket> socket = PortProxySettings::Get().CreateStreamSocket(factory_);
  if (!socket) return nullptr;
  if (protocol == Protocol::kSslTcp) {
    socket = std::make_unique<base::AsyncSSLSocket>(std::move(socket));
  }
  return std::make_unique<base::AsyncTCPSocket>(std::move(socket));
}

void Port::Dispatch(std::string_view packet, const base::SocketAddress& source) {
  if (Connection* connection = GetConnection(source)) return connection->OnReadPacket(packet);
  OnReadPacket(packet, source);
}

bool Port::OnReadPacket(std::string_view packet, const base::SocketAddress& source) {
  std::optional<PeerMessage> stun;
  GetStunMessage(packet, source, &stun);
  if (!stun || stun->message.type() != StunMessageType::kBindingRequest) return false;
  SignalUnknownAddress(this, source, stun->message, stun->remote_username);
  return true;
}

bool Port::GetStunMessage(std::string_view packet, const base::SocketAddress& source,
                          std::optional<PeerMessage>* message) {
  message->reset();
  if (!HasStunFraming(packet)) return false;
  std::optional<StunMessage> parsed = StunMessage::Parse(packet);
  if (!parsed) return false;

  if (std::optional<std::string> remote_username = FindRemoteUsername(*parsed)) {
    *message = PeerMessage{std::move(*parsed), std::move(*remote_username)};
  } else if (parsed->type() == StunMessageType::kBindingRequest) {
    SendBindingErrorResponse(*parsed, source, kStunBadRequest);
  }
  return true;
}

// A check names its receiver first and its sender second, and an answer repeats that.
std::optional<std::string> Port::FindRemoteUsername(const StunMessage& message) const {
  const auto* attribute = message.GetByteString(StunAttributeType::kUsername);
  if (!attribute) return std::nullopt;
  const std::string& username = attribute->bytes();

  const StunMessageType type = message.type();
  if (type == StunMessageType::kBindingRequest && username.starts_with(username_frag_)) {
    return username.substr(username_frag_.size());
  }
  const bool is_answer = type == StunMessageType::kBindingResponse ||
                         (type == StunMessageType::kBindingErrorResponse && message.GetErrorCode());
  if (is_answer && username.ends_with(username_frag_)) {
    return username.substr(0, username.size() - username_frag_.size());
  }
  return std::nullopt;
}

void Port::SendBindingRequest(const Candidate& remote) {
  StunMessage request(StunMessageType::kBindingRequest, CreateStunTransactionId());
  request.AddBytes(StunAttributeType::kUsername, remote.username + username_frag_);
  SendTo(request.Serialize(), remote.address, PacketKind::kStun);
}

void Port::SendBindingResponse(const StunMessage& request, const base::SocketAddress& address) {
  StunMessage response = MakeAnswer(StunMessageType::kBindingResponse, request);
  response.AddAddress(StunAttributeType::kMappedAddress, address);
  SendTo(response.Serialize(), address, PacketKind::kStun);
  if (Connection* connection = GetConnection(address)) connection->ReceivedPing();
}

void Port::SendBindingErrorResponse(const StunMessage& request, const base::SocketAddress& address,
                                    const StunError& error) {
  StunMessage response = MakeAnswer(StunMessageType::kBindingErrorResponse, request);
  response.AddError(error);
  SendTo(response.Serialize(), address, PacketKind::kStun);
}

}  // namespace p2p
