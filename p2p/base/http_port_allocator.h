// The allocator that takes its STUN and relay servers from the host's list, and its session. See
// port_allocator.h for their owners and threads.

#pragma once

#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "p2p/base/basic_port_allocator.h"
#include "p2p/base/relay_probe.h"

namespace p2p {

class RelayConfig;

// What the allocator needs of the front end. It may ask on any thread. The texts are those that
// RelayConfig reads.
class RelayDirectory {
 public:
  virtual std::string GetCarrier() const = 0;
  virtual std::vector<std::string> GetServerList() const = 0;
  // The next entry in turn for the session with this id; empty when the list is.
  virtual std::string GetRelayConfig(const std::string& key) = 0;

 protected:
  ~RelayDirectory() = default;
};

class HttpPortAllocator : public BasicPortAllocator {
 public:
  // What the XMPP server has announced. It is kept for the host; the sessions do not use it.
  struct RelayInfo {
    std::vector<base::SocketAddress> stun_hosts;
    std::vector<std::string> relay_hosts;
    std::string relay_token;
  };

  // Borrows the network manager and the directory.
  HttpPortAllocator(base::NetworkManager* network_manager, std::string user_agent,
                    RelayDirectory* directory);

  std::unique_ptr<PortAllocatorSession> CreateSession(const std::string& name,
                                                      const std::string& session_type,
                                                      const SessionID& session_id,
                                                      const std::string& carrier) override;
  std::string LocalCarrier() const override { return directory_->GetCarrier(); }

  RelayDirectory* directory() const { return directory_; }
  const std::string& user_agent() const { return user_agent_; }

  // From any thread.
  void SetRelayInfo(RelayInfo info);
  RelayInfo relay_info() const;

 private:
  const std::string user_agent_;
  RelayDirectory* const directory_;
  mutable std::mutex relay_info_mutex_;
  RelayInfo relay_info_;
};

class HttpPortAllocatorSession : public BasicPortAllocatorSession,
                                 public IWQSocketPingThreadCallback {
 public:
  HttpPortAllocatorSession(HttpPortAllocator* allocator, std::string name, std::string session_type,
                           SessionID session_id, const std::string& carrier);
  ~HttpPortAllocatorSession() override;

  // Idle, unless the owner gives it texts and starts it after GetInitialPorts. Its first result
  // then configures the session.
  CWQSocketPing& probe() { return probe_; }

  // On the probe's threads.
  void OnStarted(CWQSocketPingThread* /*thread*/, int /*code*/) override {}
  void OnEnded(CWQSocketPingThread* thread, const char* text) override;
  void OnLog(int /*level*/, const char* /*text*/) override {}

 private:
  void GetPortConfigurations() override;
  bool ProbeHasDecided() const;
  void ConfigureFromDirectory();
  std::vector<base::SocketAddress> TakeNewStunServers(const std::vector<std::string>& texts);
  void ConfigureFromProbe(const RelayConfig& relay, const std::string& host);

  RelayDirectory* const directory_;
  std::set<std::pair<std::string, std::string>> known_stun_servers_;  // Host and port.

  mutable std::mutex probe_mutex_;
  int result_count_ = 0;
  bool applied_ = false;
  std::string last_result_;
  CWQSocketPing probe_;
};

}  // namespace p2p
