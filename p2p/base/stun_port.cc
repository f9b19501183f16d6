#include "p2p/base/stun_port.h"

#include <utility>

#include "base/thread/clock.h"

namespace p2p {
namespace {

constexpr int kKeepAliveDelayMs = 10'000;
constexpr int kRetryDelayMs = 50;
constexpr int kRetryPeriodMs = 50'000;

}  // namespace

class StunPortBindingRequest : public StunRequest {
 public:
  StunPortBindingRequest(StunPort* port, bool keep_alive, base::SocketAddress server)
      : port_(port), keep_alive_(keep_alive), server_addr_(std::move(server)) {}

  const base::SocketAddress& server_addr() const { return server_addr_; }

 private:
  void Prepare(StunMessage* request) override {
    // The wait before the first send is no part of the attempt.
    start_time_ = base::Time();
    request->SetType(StunMessageType::kBindingRequest);
    stat_record_.Begin(*port_, Protocol::kUdp, "");
    stat_record_.File("start");
    stat_record_.AddEvent("bindingRequest", "STUN_BINDING_REQUEST");
  }

  void OnResponse(const StunMessage& response) override {
    AskAgain(kKeepAliveDelayMs);
    const auto mapped = response.GetIPv4Address(StunAttributeType::kMappedAddress);
    if (!mapped) return;
    stat_record_.candidate.address = mapped->ToString();
    stat_record_.AddEvent("bindingResponse", "Binding response OK");
    stat_record_.File("");
    stat_record_.ClearEvents();
    port_->AddAddress(*mapped, Protocol::kUdp, /*final=*/true);
  }

  void OnErrorResponse(const StunMessage& /*response*/) override { OnFailure(kKeepAliveDelayMs); }
  void OnTimeout() override { OnFailure(kRetryDelayMs); }

  void OnFailure(int retry_delay_ms) {
    if (base::TimeDiff(base::Time(), start_time_) <= kRetryPeriodMs) AskAgain(retry_delay_ms);
    port_->SignalAddressError(port_);
  }

  // Always before the port's signals, whose slots may delete it.
  void AskAgain(int delay_ms) {
    if (!keep_alive_) return;
    port_->requests_.SendDelayed(
        std::make_unique<StunPortBindingRequest>(port_, keep_alive_, server_addr_), delay_ms);
  }

  StunPort* const port_;
  const bool keep_alive_;
  const base::SocketAddress server_addr_;
  uint32_t start_time_ = base::Time();
  CandidateRecord stat_record_;
};

StunPort::StunPort(base::Thread* thread, base::SocketFactory* factory, base::Network* network,
                   const base::SocketAddress& address, base::SocketAddress server)
    : UDPPort(thread, kStunPortType, factory, network, address),
      server_addr_(std::move(server)),
      requests_(thread) {
  requests_.SignalSendPacket.Connect(this, [this](std::string_view packet, StunRequest* request) {
    SendTo(packet, static_cast<StunPortBindingRequest*>(request)->server_addr(), PacketKind::kStun);
  });
}

void StunPort::PrepareAddress() {
  requests_.Send(std::make_unique<StunPortBindingRequest>(this, /*keep_alive=*/true, server_addr_));
}

void StunPort::PrepareSecondaryAddress(const base::SocketAddress& server) {
  requests_.Send(std::make_unique<StunPortBindingRequest>(this, /*keep_alive=*/false, server));
}

void StunPort::OnDatagram(std::string_view packet, const base::SocketAddress& source) {
  if (!requests_.CheckResponse(packet, StunParsing::kSkipOptional)) Dispatch(packet, source);
}

}  // namespace p2p
