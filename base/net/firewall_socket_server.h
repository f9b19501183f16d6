// A socket server that imitates a restrictive network: it filters the sockets of another server
// through an ordered list of rules. It outlives its sockets, and any thread may change its rules.

#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "base/net/socket_server.h"

namespace base {

class FirewallManager;

enum class FirewallProtocol { kUdp = 0, kTcp = 1, kAny = 2 };
enum class FirewallDirection { kIncoming = 0, kOutgoing = 1, kAny = 2 };

struct FirewallRule {
  bool allow;
  FirewallProtocol protocol;
  FirewallDirection direction;
  SocketAddress address;  // Of the peer. An IP or a port of 0 matches any.
};

class FirewallSocketServer : public SocketServer {
 public:
  // Borrows both.
  explicit FirewallSocketServer(SocketServer* server, FirewallManager* manager = nullptr);
  ~FirewallSocketServer() override;

  void AddRule(bool allow, FirewallProtocol protocol, FirewallDirection direction,
               const SocketAddress& address);
  void ClearRules();
  // The first rule that matches decides; without one, the traffic is allowed.
  bool Check(FirewallProtocol protocol, FirewallDirection direction,
             const SocketAddress& address) const;

  std::unique_ptr<AsyncSocket> CreateSocket(SocketType type) override;
  std::unique_ptr<AsyncSocket> CreateAsyncSocket(SocketType type) override;
  bool Wait(int wait_ms, bool process_io) override { return server_->Wait(wait_ms, process_io); }
  void WakeUp() override { server_->WakeUp(); }

 private:
  std::unique_ptr<AsyncSocket> Wrap(std::unique_ptr<AsyncSocket> socket, SocketType type);

  SocketServer* const server_;
  FirewallManager* const manager_;
  mutable std::mutex mutex_;
  std::vector<FirewallRule> rules_;
};

// Changes the rules of several servers at once, from any thread. It outlives them.
class FirewallManager {
 public:
  void AddRule(bool allow, FirewallProtocol protocol, FirewallDirection direction,
               const SocketAddress& address);
  void ClearRules();

 private:
  friend class FirewallSocketServer;

  void AddServer(FirewallSocketServer* server);
  void RemoveServer(FirewallSocketServer* server);

  std::mutex mutex_;
  std::vector<FirewallSocketServer*> servers_;
};

}  // namespace base
