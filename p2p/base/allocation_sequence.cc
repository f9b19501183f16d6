#include "p2p/base/allocation_sequence.h"

#include <algorithm>
#include <utility>

#include "base/net/network.h"
#include "base/text/random.h"
#include "base/thread/thread.h"
#include "p2p/base/relay_port.h"
#include "p2p/base/stun_port.h"
#include "p2p/base/tcp_port.h"
#include "p2p/base/udp_port.h"

namespace p2p {
namespace {

constexpr int kStepDelayMs = 3000;

constexpr float kUdpPreference = 1.0f;
constexpr float kStunPreference = 0.9f;
constexpr float kTcpPreference = 0.8f;
constexpr float kRelayPreference = 0.5f;
constexpr float kRelayFirstPreference = 1.0f;

}  // namespace

AllocationSequence::AllocationSequence(BasicPortAllocatorSession* session, base::Network* network,
                                       PortConfiguration* config, int last_first_rank)
    : session_(session),
      network_(network),
      ip_(network->ip()),
      config_(config),
      timer_(session->network_thread(), [this] { Step(); }) {
  while (next_rank_ <= std::min(last_first_rank, kAllocationPhases - 1)) RunNextRank();
  if (!session_->offered_candidates()) Start();
}

bool AllocationSequence::Serves(const base::Network& network) const {
  return &network == network_ && network.ip() == ip_;
}

void AllocationSequence::Start() {
  if (next_rank_ < kAllocationPhases) timer_.Start(kStepDelayMs);
}

// Until the peer has shown up, the costlier phases wait. But the peer may be waiting for us just
// as well, so a session that has offered nothing yet goes on to its next phase regardless.
void AllocationSequence::Step() {
  if (!session_->IsGettingAllPorts() && session_->offered_candidates()) return;
  // Armed first, so that a slot that stops the session has the last word.
  Start();
  RunNextRank();
}

void AllocationSequence::RunNextRank() {
  if (next_rank_ == kAllocationPhases) return;
  if (const auto phase = session_->PhaseOfRank(next_rank_++)) RunPhase(*phase);
}

void AllocationSequence::RunPhase(AllocationPhase phase) {
  switch (phase) {
    case AllocationPhase::kUdp:
      CreateUdpPorts();
      return EnableProtocol(Protocol::kUdp);
    case AllocationPhase::kRelay:
      CreateRelayPorts();
      return EnableProtocol(Protocol::kUdp);
    case AllocationPhase::kTcp:
      CreateTcpPort();
      return EnableProtocol(Protocol::kTcp);
    case AllocationPhase::kSslTcp:
      return EnableProtocol(Protocol::kSslTcp);
  }
}

void AllocationSequence::EnableProtocol(Protocol protocol) {
  if (protocols_.insert(protocol).second) session_->OnProtocolEnabled(this, protocol);
}

bool AllocationSequence::Allows(PortAllocator::Flag disabling_flag) const {
  return (session_->flags() & disabling_flag) == 0;
}

template <typename PortType, typename... Args>
PortType* AllocationSequence::AddPort(float preference, Args&&... args) {
  auto port = std::make_unique<PortType>(session_->network_thread(), nullptr, network_,
                                         base::SocketAddress(ip_, 0), std::forward<Args>(args)...);
  return static_cast<PortType*>(session_->AddPort(std::move(port), this, preference));
}

void AllocationSequence::CreateUdpPorts() {
  if (Allows(PortAllocator::kDisableUdp)) AddPort<UDPPort>(kUdpPreference)->PrepareAddress();
  if (!config_ || !Allows(PortAllocator::kDisableStun)) return;
  for (const base::SocketAddress& server : config_->stun_addresses) {
    if (!server.IsAny()) AddPort<StunPort>(kStunPreference, server)->PrepareAddress();
  }
}

void AllocationSequence::CreateRelayPorts() {
  if (!config_ || !Allows(PortAllocator::kDisableRelay)) return;
  for (const PortConfiguration::RelayServer& relay : config_->relays) {
    config_->username = base::CreateRandomString(kCredentialLength);
    const float preference =
        session_->udp_first_ ? kRelayPreference + relay.preference_modifier : kRelayFirstPreference;
    auto* port =
        AddPort<RelayPort>(preference, config_->username, config_->password, config_->magic_cookie);
    for (const ProtocolAddress& server : relay.addresses) port->AddServerAddress(server);
    port->PrepareAddress();
  }
}

void AllocationSequence::CreateTcpPort() {
  if (Allows(PortAllocator::kDisableTcp)) AddPort<TCPPort>(kTcpPreference)->PrepareAddress();
}

}  // namespace p2p
