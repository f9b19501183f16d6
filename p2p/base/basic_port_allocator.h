// The allocator that gathers ports on every local network, phase by phase, and its session. See
// port_allocator.h for their owners and threads.

#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/thread/message.h"
#include "p2p/base/port_allocator.h"
#include "p2p/base/port_configuration.h"

namespace base {
class NetworkManager;
class Thread;
}  // namespace base

namespace p2p {

class AllocationSequence;
class Connection;

class BasicPortAllocator : public PortAllocator {
 public:
  // Borrows the network manager. The relay server is used only together with a STUN server.
  explicit BasicPortAllocator(base::NetworkManager* network_manager,
                              std::optional<base::SocketAddress> stun_server = std::nullopt,
                              std::optional<base::SocketAddress> relay_server = std::nullopt);

  std::unique_ptr<PortAllocatorSession> CreateSession(const std::string& name,
                                                      const std::string& session_type,
                                                      const SessionID& session_id,
                                                      const std::string& carrier) override;

  base::NetworkManager* network_manager() const { return network_manager_; }
  const std::optional<base::SocketAddress>& stun_server() const { return stun_server_; }
  const std::optional<base::SocketAddress>& relay_server() const { return relay_server_; }

 private:
  base::NetworkManager* const network_manager_;
  const std::optional<base::SocketAddress> stun_server_;
  const std::optional<base::SocketAddress> relay_server_;
};

class BasicPortAllocatorSession : public PortAllocatorSession, public base::MessageHandler {
 public:
  BasicPortAllocatorSession(BasicPortAllocator* allocator, std::string name,
                            std::string session_type, SessionID session_id,
                            const std::string& carrier);
  ~BasicPortAllocatorSession() override;

  void GetInitialPorts() override;
  void StartGetAllPorts() override;
  void StopGetAllPorts() override;
  bool IsGettingAllPorts() const override { return running_; }

  // Whether any candidate has been offered to the peer.
  bool offered_candidates() const { return offered_candidates_; }
  const std::string& name() const { return name_; }
  const std::string& session_type() const { return session_type_; }
  // Null until GetInitialPorts.
  base::Thread* network_thread() const { return network_thread_; }

 protected:
  // Ends in ConfigReady, now or later.
  virtual void GetPortConfigurations();
  // Five seconds after GetPortConfigurations, unless ConfigReady was called in between.
  virtual void ApplyPendingConfiguration() {}
  // Any thread may call it, after GetInitialPorts. Null when there are no servers.
  void ConfigReady(std::unique_ptr<PortConfiguration> config);

 private:
  friend class AllocationSequence;

  struct PortRecord {
    std::unique_ptr<Port> port;
    const AllocationSequence* sequence;
    bool ready = false;
  };

  void OnMessage(base::Message& message) override;
  void OnConfigReady(std::unique_ptr<PortConfiguration> config);
  void Allocate();
  int LastRankOfFirstStep() const;
  void ScheduleShake();
  void Shake();

  Port* AddPort(std::unique_ptr<Port> port, const AllocationSequence* sequence, float preference);
  std::vector<PortRecord>::iterator FindRecord(const Port* port);
  void OnAddressReady(Port* port);
  void OnProtocolEnabled(const AllocationSequence* sequence, Protocol protocol);
  void Offer(const std::vector<Candidate>& candidates);
  void OnConnectionStateChange(Connection* connection);

  BasicPortAllocator* const allocator_;
  const std::string name_;
  const std::string session_type_;
  const bool udp_first_;
  std::atomic<base::Thread*> network_thread_ = nullptr;
  bool allocation_started_ = false;
  bool running_ = false;
  bool offered_candidates_ = false;
  std::vector<std::unique_ptr<PortConfiguration>> configurations_;
  std::vector<std::unique_ptr<AllocationSequence>> sequences_;
  std::vector<PortRecord> ports_;
  std::optional<int> best_rank_;  // The lowest whose phase has led to a writable connection.
};

}  // namespace p2p
