#include "p2p/base/relay_entry.h"

#include <algorithm>
#include <string>
#include <utility>

#include "base/thread/thread.h"
#include "p2p/base/candidate_record.h"
#include "p2p/base/relay_port.h"

namespace p2p {
namespace {

constexpr size_t kCookieOffset = kStunHeaderSize + kStunAttributeHeaderSize;

constexpr int kRefreshDelayMs = 600'000;
constexpr int kRetryPeriodMs = 50'000;
constexpr int kMaxAllocateSends = 5;
constexpr int kAllocateDelayUnitMs = 100;

constexpr char kErrorEvent[] = "allocErrorResponse";

void AddCredentials(const RelayPort& port, StunMessage* request) {
  request->AddBytes(StunAttributeType::kMagicCookie, port.magic_cookie());
  request->AddBytes(StunAttributeType::kUsername, port.username_fragment());
}

}  // namespace

bool HasRelayCookie(std::string_view packet, std::string_view cookie) {
  return packet.size() >= kCookieOffset && packet.substr(kCookieOffset).starts_with(cookie);
}

class AllocateRequest : public StunRequest {
 public:
  explicit AllocateRequest(RelayEntry* entry) : entry_(entry) {}

 private:
  void Prepare(StunMessage* request) override {
    // A refresh waits ten minutes before its first send, and that wait is no part of the attempt.
    start_time_ = base::Time();
    request->SetType(StunMessageType::kAllocateRequest);
    AddCredentials(*entry_->port_, request);
    const ProtocolAddress& server = entry_->server();
    stat_record_.Begin(*entry_->port_, server.protocol, server.address.ToString());
    stat_record_.AddEvent("msgSeq", "RELAY_ALLOC_REQUEST");
  }

  int GetNextDelay() override {
    const int delay = kAllocateDelayUnitMs * std::max(1 << count_, 2);
    timeout_ = ++count_ == kMaxAllocateSends;
    return delay;
  }

  void OnResponse(const StunMessage& response) override {
    entry_->Allocate(kRefreshDelayMs);
    const StunAddressAttribute* mapped = response.GetAddress(StunAttributeType::kMappedAddress);
    if (!mapped) {
      return stat_record_.AddEvent(kErrorEvent, "Allocate response missing mapped address");
    }
    if (mapped->family() != StunAddressAttribute::kIPv4) {
      return stat_record_.AddEvent(kErrorEvent, "Mapped address has bad family");
    }
    stat_record_.candidate.address = mapped->address().ToString();
    stat_record_.AddEvent("allocResponse", "Allocate response OK");
    stat_record_.File("");
    stat_record_.ClearEvents();
    entry_->OnAllocated(mapped->address());
  }

  void OnErrorResponse(const StunMessage& response) override {
    if (const StunErrorCodeAttribute* error = response.GetErrorCode()) {
      stat_record_.AddEvent(kErrorEvent,
                            "Allocate error response: code=" + std::to_string(error->error_code()) +
                                " reason='" + error->reason() + "'");
    } else {
      stat_record_.AddEvent(kErrorEvent, "Bad allocate response error code");
    }
    if (base::TimeDiff(base::Time(), start_time_) <= kRetryPeriodMs) {
      entry_->Allocate(kRefreshDelayMs);
    }
  }

  void OnTimeout() override {
    stat_record_.AddEvent(kErrorEvent, "Allocate request timed out");
    entry_->HandleConnectFailure();
  }

  RelayEntry* const entry_;
  uint32_t start_time_ = base::Time();
  CandidateRecord stat_record_;
};

RelayEntry::RelayEntry(RelayPort* port, size_t server_index)
    : port_(port), server_index_(server_index), requests_(port->thread()) {
  requests_.SignalSendPacket.Connect(
      this, [this](std::string_view packet, StunRequest*) { SendPacket(packet); });
}

const ProtocolAddress& RelayEntry::server() const { return port_->server_addrs_[server_index_]; }

bool RelayEntry::exhausted() const { return server_index_ >= port_->server_addrs_.size(); }

void RelayEntry::Connect() {
  if (exhausted()) return;
  if (!OpenSocket()) return HandleConnectFailure();
  if (server().protocol == Protocol::kUdp) return Allocate(0);

  socket_->SignalConnect.Connect(this, [this](base::AsyncPacketSocket*) { Allocate(0); });
  socket_->SignalClose.Connect(this,
                               [this](base::AsyncPacketSocket*, int) { HandleConnectFailure(); });
  // A connect that fails on the spot is followed by no close event.
  if (socket_->Connect(server().address) < 0 && !socket_->IsBlocking()) HandleConnectFailure();
}

bool RelayEntry::OpenSocket() {
  socket_ = port_->CreatePacketSocket(server().protocol);
  if (!socket_ || socket_->Bind(port_->local_addr_) < 0) return false;
  socket_->SignalReadPacket.Connect(this, &RelayEntry::OnReadPacket);
  for (const auto& [option, value] : port_->options_) socket_->SetOption(option, value);
  return true;
}

void RelayEntry::Allocate(int delay_ms) {
  requests_.SendDelayed(std::make_unique<AllocateRequest>(this), delay_ms);
}

void RelayEntry::OnAllocated(const base::SocketAddress& mapped) {
  connected_ = true;
  port_->AddExternalAddress({mapped, server().protocol});
  port_->SetReady();
}

void RelayEntry::HandleConnectFailure() {
  connected_ = false;
  if (socket_) {
    socket_->SignalReadPacket.Disconnect(this);
    socket_->SignalConnect.Disconnect(this);
    socket_->SignalClose.Disconnect(this);
    port_->thread()->Dispose(std::move(socket_));
  }
  requests_.Clear();
  ++server_index_;
  Connect();
  if (exhausted()) port_->OnEntryExhausted();
}

int RelayEntry::SetOption(base::SocketOption option, int value) {
  return socket_ ? socket_->SetOption(option, value) : 0;
}

int RelayEntry::GetError() const {
  return socket_ ? socket_->GetError() : base::SocketError::kNotConnected;
}

int RelayEntry::SendTo(std::string_view packet, const base::SocketAddress& address) {
  // Data that happens to hold the cookie would pass for a message if it went bare.
  if (locked_ && address == ext_addr_ && !HasRelayCookie(packet, port_->magic_cookie())) {
    return SendPacket(packet);
  }
  // One too long for the message's length fields is too long for any socket, too.
  return SendPacket(MakeSendRequest(packet, address).Serialize());
}

StunMessage RelayEntry::MakeSendRequest(std::string_view packet,
                                        const base::SocketAddress& address) const {
  StunMessage request(StunMessageType::kSendRequest, CreateStunTransactionId());
  AddCredentials(*port_, &request);
  request.AddAddress(StunAttributeType::kDestinationAddress, address);
  if (address == ext_addr_) request.AddUInt32(StunAttributeType::kOptions, 1 << kRelayLockBit);
  request.AddBytes(StunAttributeType::kData, packet);
  return request;
}

int RelayEntry::SendPacket(std::string_view packet) {
  if (!socket_) return -1;
  if (server().protocol != Protocol::kUdp) return socket_->Send(packet.data(), packet.size());
  return socket_->SendTo(packet.data(), packet.size(), server().address);
}

void RelayEntry::OnReadPacket(const char* data, size_t size, const base::SocketAddress& source,
                              base::AsyncPacketSocket* /*socket*/) {
  // Anyone can send a datagram, and a bare one would count as the peer's.
  if (server().protocol == Protocol::kUdp && source != server().address) return;

  const std::string_view packet(data, size);
  const bool has_cookie = HasRelayCookie(packet, port_->magic_cookie());
  // Data with the cookie in the wrong place would be dropped again each time that it is resent.
  if (locked_ && !(has_cookie && HasStunFraming(packet))) {
    return port_->Dispatch(packet, *ext_addr_);
  }
  if (!has_cookie) return;
  if (const std::optional<StunMessage> message = StunMessage::Parse(packet)) {
    OnServerMessage(*message);
  }
}

void RelayEntry::OnServerMessage(const StunMessage& message) {
  if (requests_.CheckResponse(message)) return;

  if (message.type() == StunMessageType::kSendResponse) {
    const StunUInt32Attribute* options = message.GetUInt32(StunAttributeType::kOptions);
    if (ext_addr_ && options && options->GetBit(kRelayLockBit)) locked_ = true;
  } else if (message.type() == StunMessageType::kDataIndication) {
    const auto source = message.GetIPv4Address(StunAttributeType::kPeerAddress);
    const StunByteStringAttribute* data = message.GetByteString(StunAttributeType::kData);
    if (source && data) port_->Dispatch(data->bytes(), *source);
  }
}

}  // namespace p2p
