// Where a channel gets its ports and local candidates from.
//
// The front end owns the one allocator, and any thread may change its settings. Its sessions belong
// to the channel that asked for them, on the worker thread, and must not outlive it.

#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/thread/signal.h"
#include "p2p/base/candidate.h"
#include "p2p/base/carrier.h"
#include "p2p/base/port_proxy_settings.h"
#include "p2p/base/session_id.h"

namespace p2p {

class Port;

// Ports are gathered in phases, the likelier and cheaper kinds first.
enum class AllocationPhase { kUdp = 0, kRelay = 1, kTcp = 2, kSslTcp = 3 };
inline constexpr int kAllocationPhases = 4;

// For each phase, the rank at which it runs.
using PhaseOrder = std::array<int, kAllocationPhases>;
inline constexpr PhaseOrder kUdpFirstOrder = {0, 1, 2, 3};
inline constexpr PhaseOrder kRelayFirstOrder = {1, 0, 2, 3};

class PortAllocatorSession : public base::HasSlots {
 public:
  PortAllocatorSession(uint32_t flags, SessionID session_id);

  // Runs the first phase, on the calling thread from here on. Called once.
  virtual void GetInitialPorts() = 0;
  // The later phases run only between these two.
  virtual void StartGetAllPorts() = 0;
  virtual void StopGetAllPorts() = 0;
  virtual bool IsGettingAllPorts() const = 0;

  void SetAllocationOrder(const PhaseOrder& order);
  int RankOf(AllocationPhase phase) const { return phase_order_[static_cast<size_t>(phase)]; }
  std::optional<AllocationPhase> PhaseOfRank(int rank) const;

  const SessionID& session_id() const { return session_id_; }
  uint32_t flags() const { return flags_; }
  uint32_t generation() const { return generation_; }
  void set_generation(uint32_t generation) { generation_ = generation; }

  // The port has its address. The session keeps owning it.
  base::Signal<PortAllocatorSession*, Port*> PortReady;
  // These may be offered to the peer now.
  base::Signal<PortAllocatorSession*, const std::vector<Candidate>&> CandidatesReady;

 private:
  PhaseOrder phase_order_ = kUdpFirstOrder;
  const SessionID session_id_;
  const uint32_t flags_;
  uint32_t generation_ = 0;
};

class PortAllocator {
 public:
  enum Flag : uint32_t {
    kDisableUdp = 1,
    kDisableStun = 2,
    kDisableRelay = 4,
    kDisableTcp = 8,
    kEnableShake = 16,  // Destroys every connection now and then, to exercise the recovery.
  };

  // Withdraws the proxy that its sessions have handed to the ports.
  virtual ~PortAllocator();

  // `carrier` is the peer's.
  virtual std::unique_ptr<PortAllocatorSession> CreateSession(const std::string& name,
                                                              const std::string& session_type,
                                                              const SessionID& session_id,
                                                              const std::string& carrier) = 0;

  // Any thread may ask.
  virtual std::string LocalCarrier() const { return kOtherCarrier; }

  uint32_t flags() const { return flags_; }
  void set_flags(uint32_t flags) { flags_ = flags; }

  // Takes effect with the next session.
  void SetProxy(std::string user_agent, const base::ProxyInfo& proxy);
  PortProxySettings proxy_settings() const;

 private:
  std::atomic<uint32_t> flags_ = 0;
  mutable std::mutex mutex_;
  PortProxySettings proxy_settings_;
};

}  // namespace p2p
