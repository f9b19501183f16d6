#include "p2p/base/port_allocator.h"

#include <algorithm>
#include <utility>

#include "p2p/base/statistics.h"

namespace p2p {
namespace {

constexpr const char* kPhaseNames[kAllocationPhases] = {"UDP", "RELAY", "TCP", "SSLTCP"};

}  // namespace

PortAllocatorSession::PortAllocatorSession(uint32_t flags, SessionID session_id)
    : session_id_(std::move(session_id)), flags_(flags) {}

void PortAllocatorSession::SetAllocationOrder(const PhaseOrder& order) {
  phase_order_ = order;

  AllocPhaseMsg record;
  for (int rank = 0; rank < kAllocationPhases; ++rank) {
    const std::optional<AllocationPhase> phase = PhaseOfRank(rank);
    if (!phase) continue;
    if (!record.sequence.empty()) record.sequence += ',';
    record.sequence += kPhaseNames[static_cast<size_t>(*phase)];
  }
  p2pStatistics::Instance()->AddConnflowMsg(session_id_, record);
}

std::optional<AllocationPhase> PortAllocatorSession::PhaseOfRank(int rank) const {
  const auto entry = std::find(phase_order_.begin(), phase_order_.end(), rank);
  if (entry == phase_order_.end()) return std::nullopt;
  return static_cast<AllocationPhase>(entry - phase_order_.begin());
}

PortAllocator::~PortAllocator() {
  if (proxy_settings_.proxy.type != base::ProxyType::kNone) PortProxySettings::Set({});
}

void PortAllocator::SetProxy(std::string user_agent, const base::ProxyInfo& proxy) {
  const std::lock_guard lock(mutex_);
  proxy_settings_ = {std::move(user_agent), proxy};
}

PortProxySettings PortAllocator::proxy_settings() const {
  const std::lock_guard lock(mutex_);
  return proxy_settings_;
}

}  // namespace p2p
