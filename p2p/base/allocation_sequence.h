// Creates the ports of one network for an allocator session: the first step at once, then one
// phase every three seconds while it runs, or while it has offered no candidate yet. The session
// owns it, on the worker thread.

#pragma once

#include <cstdint>
#include <set>

#include "base/thread/timer.h"
#include "p2p/base/basic_port_allocator.h"

namespace base {
class Network;
}

namespace p2p {

class AllocationSequence {
 public:
  // Borrows `config`, which may be null. The first step runs every rank up to `last_first_rank`.
  AllocationSequence(BasicPortAllocatorSession* session, base::Network* network,
                     PortConfiguration* config, int last_first_rank);

  // False once the network has moved to another address.
  bool Serves(const base::Network& network) const;
  // Whether candidates of this protocol may be offered yet.
  bool IsEnabled(Protocol protocol) const { return protocols_.contains(protocol); }

  void Start();
  void Stop() { timer_.Stop(); }

 private:
  void Step();
  void RunNextRank();
  void RunPhase(AllocationPhase phase);
  void EnableProtocol(Protocol protocol);
  bool Allows(PortAllocator::Flag disabling_flag) const;

  template <typename PortType, typename... Args>
  PortType* AddPort(float preference, Args&&... args);
  void CreateUdpPorts();
  void CreateRelayPorts();
  void CreateTcpPort();

  BasicPortAllocatorSession* const session_;
  base::Network* const network_;
  const uint32_t ip_;
  PortConfiguration* const config_;
  int next_rank_ = 0;
  std::set<Protocol> protocols_;
  base::Timer timer_;
};

}  // namespace p2p
