#include "base/net/firewall_socket_server.h"

#include <utility>

#include "base/net/firewall_socket.h"

namespace base {
namespace {

template <typename Value>
bool Covers(Value rule, Value asked, Value any) {
  return rule == asked || rule == any;
}

}  // namespace

FirewallSocketServer::FirewallSocketServer(SocketServer* server, FirewallManager* manager)
    : server_(server), manager_(manager) {
  if (manager_) manager_->AddServer(this);
}

FirewallSocketServer::~FirewallSocketServer() {
  if (manager_) manager_->RemoveServer(this);
}

void FirewallSocketServer::AddRule(bool allow, FirewallProtocol protocol,
                                   FirewallDirection direction, const SocketAddress& address) {
  const std::lock_guard lock(mutex_);
  rules_.push_back({allow, protocol, direction, address});
}

void FirewallSocketServer::ClearRules() {
  const std::lock_guard lock(mutex_);
  rules_.clear();
}

bool FirewallSocketServer::Check(FirewallProtocol protocol, FirewallDirection direction,
                                 const SocketAddress& address) const {
  const std::lock_guard lock(mutex_);
  for (const FirewallRule& rule : rules_) {
    if (Covers(rule.protocol, protocol, FirewallProtocol::kAny) &&
        Covers(rule.direction, direction, FirewallDirection::kAny) &&
        Covers<uint32_t>(rule.address.ip(), address.ip(), 0) &&
        Covers<uint16_t>(rule.address.port(), address.port(), 0)) {
      return rule.allow;
    }
  }
  return true;
}

std::unique_ptr<AsyncSocket> FirewallSocketServer::CreateSocket(SocketType type) {
  return Wrap(server_->CreateSocket(type), type);
}

std::unique_ptr<AsyncSocket> FirewallSocketServer::CreateAsyncSocket(SocketType type) {
  return Wrap(server_->CreateAsyncSocket(type), type);
}

std::unique_ptr<AsyncSocket> FirewallSocketServer::Wrap(std::unique_ptr<AsyncSocket> socket,
                                                        SocketType type) {
  if (!socket) return nullptr;
  return std::make_unique<FirewallSocket>(std::move(socket), this, type);
}

void FirewallManager::AddRule(bool allow, FirewallProtocol protocol, FirewallDirection direction,
                              const SocketAddress& address) {
  const std::lock_guard lock(mutex_);
  for (FirewallSocketServer* server : servers_) {
    server->AddRule(allow, protocol, direction, address);
  }
}

void FirewallManager::ClearRules() {
  const std::lock_guard lock(mutex_);
  for (FirewallSocketServer* server : servers_) server->ClearRules();
}

void FirewallManager::AddServer(FirewallSocketServer* server) {
  const std::lock_guard lock(mutex_);
  servers_.push_back(server);
}

void FirewallManager::RemoveServer(FirewallSocketServer* server) {
  const std::lock_guard lock(mutex_);
  std::erase(servers_, server);
}

}  // namespace base
