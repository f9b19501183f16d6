#include "p2p/base/basic_port_allocator.h"

#include <algorithm>
#include <utility>

#include "base/net/network.h"
#include "base/text/random.h"
#include "base/thread/thread.h"
#include "p2p/base/allocation_sequence.h"
#include "p2p/base/connection.h"
#include "p2p/base/port.h"
#include "p2p/base/statistics.h"

namespace p2p {
namespace {

enum MessageId : uint32_t {
  kConfigure = 1,
  kConfigReady = 2,
  kAllocate = 3,
  kShake = 5,
  kApplyPendingConfiguration = 6,
};

constexpr int kPendingConfigurationDelayMs = 5000;
constexpr int kNetworkPollDelayMs = 250;
constexpr int kMinShakeDelayMs = 45'000;
constexpr int kMaxShakeDelayMs = 90'000;

// Between two different carriers a direct path tends to be worse than the relay.
bool PrefersUdp(const std::string& local_carrier, const std::string& remote_carrier) {
  return local_carrier == kOtherCarrier || remote_carrier == kOtherCarrier ||
         local_carrier == remote_carrier;
}

// The phase in which a local candidate came to be offered.
AllocationPhase PhaseOf(const Candidate& candidate) {
  const std::optional<Protocol> protocol = StringToProto(candidate.protocol);
  const bool relay = candidate.type == kRelayPortType;
  if (protocol == Protocol::kTcp && (relay || candidate.type == kLocalPortType)) {
    return AllocationPhase::kTcp;
  }
  if (relay && protocol == Protocol::kUdp) return AllocationPhase::kRelay;
  if (relay && protocol == Protocol::kSslTcp) return AllocationPhase::kSslTcp;
  return AllocationPhase::kUdp;
}

}  // namespace

BasicPortAllocator::BasicPortAllocator(base::NetworkManager* network_manager,
                                       std::optional<base::SocketAddress> stun_server,
                                       std::optional<base::SocketAddress> relay_server)
    : network_manager_(network_manager),
      stun_server_(std::move(stun_server)),
      relay_server_(std::move(relay_server)) {}

std::unique_ptr<PortAllocatorSession> BasicPortAllocator::CreateSession(
    const std::string& name, const std::string& session_type, const SessionID& session_id,
    const std::string& carrier) {
  return std::make_unique<BasicPortAllocatorSession>(this, name, session_type, session_id, carrier);
}

BasicPortAllocatorSession::BasicPortAllocatorSession(BasicPortAllocator* allocator,
                                                     std::string name, std::string session_type,
                                                     SessionID session_id,
                                                     const std::string& carrier)
    : PortAllocatorSession(allocator->flags(), std::move(session_id)),
      allocator_(allocator),
      name_(std::move(name)),
      session_type_(std::move(session_type)),
      udp_first_(PrefersUdp(allocator->LocalCarrier(), carrier)) {
  SetAllocationOrder(udp_first_ ? kUdpFirstOrder : kRelayFirstOrder);
}

BasicPortAllocatorSession::~BasicPortAllocatorSession() {
  ports_.clear();  // Their own last records come first.
  AllocSeqMsg record;
  record.action = "end";
  p2pStatistics::Instance()->AddConnflowMsg(session_id(), record);
}

void BasicPortAllocatorSession::GetInitialPorts() {
  network_thread_ = base::Thread::Current();
  network_thread()->Post(this, kConfigure);
  if (flags() & PortAllocator::kEnableShake) ScheduleShake();
}

void BasicPortAllocatorSession::StartGetAllPorts() {
  if (std::exchange(running_, true)) return;
  if (allocation_started_) network_thread()->PostDelayed(kNetworkPollDelayMs, this, kAllocate);
  for (const auto& sequence : sequences_) sequence->Start();
  for (const PortRecord& record : ports_) record.port->Start();
}

void BasicPortAllocatorSession::StopGetAllPorts() {
  running_ = false;
  if (allocation_started_) network_thread()->Clear(this, kAllocate);
  for (const auto& sequence : sequences_) sequence->Stop();
}

void BasicPortAllocatorSession::OnMessage(base::Message& message) {
  switch (message.id) {
    case kConfigure:
      GetPortConfigurations();
      network_thread()->PostDelayed(kPendingConfigurationDelayMs, this, kApplyPendingConfiguration);
      return;
    case kConfigReady:
      return OnConfigReady(std::move(message.value<std::unique_ptr<PortConfiguration>>()));
    case kAllocate:
      return Allocate();
    case kShake:
      return Shake();
    case kApplyPendingConfiguration:
      return ApplyPendingConfiguration();
  }
}

void BasicPortAllocatorSession::GetPortConfigurations() {
  if (!allocator_->stun_server()) return ConfigReady(nullptr);

  auto config = std::make_unique<PortConfiguration>();
  config->stun_addresses = {*allocator_->stun_server()};
  config->username = base::CreateRandomString(kCredentialLength);
  config->password = base::CreateRandomString(kCredentialLength);
  if (const auto& relay = allocator_->relay_server())
    config->AddRelay({{*relay, Protocol::kUdp}}, 0);
  ConfigReady(std::move(config));
}

void BasicPortAllocatorSession::ConfigReady(std::unique_ptr<PortConfiguration> config) {
  network_thread()->Clear(this, kApplyPendingConfiguration);
  network_thread()->Post(this, kConfigReady, base::MakeMessageData(std::move(config)));
}

void BasicPortAllocatorSession::OnConfigReady(std::unique_ptr<PortConfiguration> config) {
  if (config) configurations_.push_back(std::move(config));
  const PortProxySettings settings = allocator_->proxy_settings();
  if (settings.proxy.type != base::ProxyType::kNone) PortProxySettings::Set(settings);
  network_thread()->Post(this, kAllocate);
}

void BasicPortAllocatorSession::Allocate() {
  std::vector<base::Network*> networks;
  allocator_->network_manager()->GetNetworks(&networks);
  for (base::Network* network : networks) {
    if (std::any_of(sequences_.begin(), sequences_.end(),
                    [&](const auto& sequence) { return sequence->Serves(*network); })) {
      continue;
    }
    PortConfiguration* config = configurations_.empty() ? nullptr : configurations_.back().get();
    sequences_.push_back(
        std::make_unique<AllocationSequence>(this, network, config, LastRankOfFirstStep()));
    if (running_) sequences_.back()->Start();
  }
  allocation_started_ = true;
  if (running_) network_thread()->PostDelayed(kNetworkPollDelayMs, this, kAllocate);
}

// There is no use in waiting for the phases that have failed before, or that a proxy rules out.
int BasicPortAllocatorSession::LastRankOfFirstStep() const {
  if (best_rank_) return std::max(*best_rank_, 0);
  return allocator_->proxy_settings().MayBeHttps() ? 1 : 0;
}

Port* BasicPortAllocatorSession::AddPort(std::unique_ptr<Port> owned_port,
                                         const AllocationSequence* sequence, float preference) {
  Port* const port = owned_port.get();
  port->set_name(name_);
  port->set_preference(preference);
  port->set_generation(generation());
  port->set_session_id(session_id());
  ports_.push_back({std::move(owned_port), sequence});

  port->SignalAddressReady.Connect(this, &BasicPortAllocatorSession::OnAddressReady);
  port->SignalConnectionCreated.Connect(this, [this](Port*, Connection* connection) {
    connection->SignalStateChange.Connect(this,
                                          &BasicPortAllocatorSession::OnConnectionStateChange);
  });
  port->SignalExpired.Connect(this, [this](Port* expired) { ports_.erase(FindRecord(expired)); });
  if (running_) port->Start();
  return port;
}

auto BasicPortAllocatorSession::FindRecord(const Port* port) -> std::vector<PortRecord>::iterator {
  return std::find_if(ports_.begin(), ports_.end(),
                      [&](const PortRecord& record) { return record.port.get() == port; });
}

void BasicPortAllocatorSession::OnAddressReady(Port* port) {
  PortRecord& record = *FindRecord(port);
  if (std::exchange(record.ready, true)) return;

  std::vector<Candidate> candidates;
  for (const Candidate& candidate : port->candidates()) {
    const std::optional<Protocol> protocol = StringToProto(candidate.protocol);
    if (protocol && record.sequence->IsEnabled(*protocol)) candidates.push_back(candidate);
  }
  if (PortReady(this, port)) Offer(candidates);
}

void BasicPortAllocatorSession::OnProtocolEnabled(const AllocationSequence* sequence,
                                                  Protocol protocol) {
  std::vector<Candidate> candidates;
  for (const PortRecord& record : ports_) {
    if (!record.ready || record.sequence != sequence) continue;
    for (const Candidate& candidate : record.port->candidates()) {
      if (StringToProto(candidate.protocol) == protocol) candidates.push_back(candidate);
    }
  }
  Offer(candidates);
}

void BasicPortAllocatorSession::Offer(const std::vector<Candidate>& candidates) {
  if (candidates.empty()) return;
  offered_candidates_ = true;
  CandidatesReady(this, candidates);
}

void BasicPortAllocatorSession::OnConnectionStateChange(Connection* connection) {
  if (!connection->writable()) return;
  const int rank = RankOf(PhaseOf(connection->local_candidate()));
  best_rank_ = std::min(rank, best_rank_.value_or(rank));
}

void BasicPortAllocatorSession::ScheduleShake() {
  const uint32_t spread = base::CreateRandomId() % (kMaxShakeDelayMs - kMinShakeDelayMs + 1);
  network_thread()->PostDelayed(kMinShakeDelayMs + static_cast<int>(spread), this, kShake);
}

void BasicPortAllocatorSession::Shake() {
  bool any_ready = false;
  for (const PortRecord& record : ports_) {
    if (!record.ready) continue;
    any_ready = true;
    for (const auto& [address, connection] : record.port->connections()) connection->Destroy();
  }
  if (running_ || any_ready) ScheduleShake();
}

}  // namespace p2p
