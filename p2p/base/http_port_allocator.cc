#include "p2p/base/http_port_allocator.h"

#include "base/text/ascii.h"
#include "base/text/number.h"
#include "base/thread/thread.h"
#include "p2p/base/relay_config.h"
#include "p2p/base/statistics.h"

namespace p2p {
namespace {

constexpr int kConfigurationDelayMs = 1000;
constexpr int kMaxProbeResults = 3;

}  // namespace

HttpPortAllocator::HttpPortAllocator(base::NetworkManager* network_manager, std::string user_agent,
                                     RelayDirectory* directory)
    : BasicPortAllocator(network_manager),
      user_agent_(std::move(user_agent)),
      directory_(directory) {}

std::unique_ptr<PortAllocatorSession> HttpPortAllocator::CreateSession(
    const std::string& name, const std::string& session_type, const SessionID& session_id,
    const std::string& carrier) {
  return std::make_unique<HttpPortAllocatorSession>(this, name, session_type, session_id, carrier);
}

void HttpPortAllocator::SetRelayInfo(RelayInfo info) {
  const std::lock_guard lock(relay_info_mutex_);
  relay_info_ = std::move(info);
}

HttpPortAllocator::RelayInfo HttpPortAllocator::relay_info() const {
  const std::lock_guard lock(relay_info_mutex_);
  return relay_info_;
}

HttpPortAllocatorSession::HttpPortAllocatorSession(HttpPortAllocator* allocator, std::string name,
                                                   std::string session_type, SessionID session_id,
                                                   const std::string& carrier)
    : BasicPortAllocatorSession(allocator, std::move(name), std::move(session_type),
                                std::move(session_id), carrier),
      directory_(allocator->directory()) {
  probe_.SetCallback(this);
}

HttpPortAllocatorSession::~HttpPortAllocatorSession() { probe_.Stop(); }

void HttpPortAllocatorSession::GetPortConfigurations() {
  if (ProbeHasDecided()) return;
  network_thread()->PostDelayed(kConfigurationDelayMs, this, [this] { ConfigureFromDirectory(); });
}

bool HttpPortAllocatorSession::ProbeHasDecided() const {
  const std::lock_guard lock(probe_mutex_);
  return applied_ || result_count_ >= kMaxProbeResults;
}

void HttpPortAllocatorSession::ConfigureFromDirectory() {
  probe_.Stop();
  const std::vector<std::string> servers = directory_->GetServerList();
  const RelayConfig relay(directory_->GetRelayConfig(session_id().id));

  auto config = std::make_unique<PortConfiguration>();
  config->stun_addresses = TakeNewStunServers(servers);
  config->AddRelay(relay.RelayAddresses(relay.Get(RelayConfig::kRelayHost)), 0);
  ConfigReady(std::move(config));
}

std::vector<base::SocketAddress> HttpPortAllocatorSession::TakeNewStunServers(
    const std::vector<std::string>& texts) {
  std::vector<base::SocketAddress> servers;
  for (const std::string& text : texts) {
    const RelayConfig entry(text);
    const std::string host = entry.Get(RelayConfig::kStunHost);
    const std::string port = entry.Get(RelayConfig::kStunPort);
    if (host.empty() || port.empty() || !known_stun_servers_.emplace(host, port).second) continue;
    servers.emplace_back(host, base::ParseLeadingNumber(port), /*resolve=*/true);
  }
  return servers;
}

void HttpPortAllocatorSession::OnEnded(CWQSocketPingThread* thread, const char* text) {
  // A server that answered comes without a thread; the coordinator's guess comes with its own.
  if (!text || (thread && thread != &probe_)) return;

  const std::lock_guard lock(probe_mutex_);
  ++result_count_;
  if (std::exchange(last_result_, text) == text) applied_ = true;
  const RelayConfig relay(text);
  if (applied_ || relay.empty()) return;

  applied_ = true;
  std::vector<std::string> hosts = base::SplitString(relay.Get(RelayConfig::kRelayHost), ";");
  if (hosts.empty()) hosts.emplace_back();
  for (const std::string& host : hosts) ConfigureFromProbe(relay, host);
}

void HttpPortAllocatorSession::ConfigureFromProbe(const RelayConfig& relay,
                                                  const std::string& host) {
  CfgReadyMsg record;
  record.username = relay.Get(RelayConfig::kUsername);
  record.magic_cookie = relay.Get(RelayConfig::kMagicCookie);
  record.relay_address = host;
  record.relay_udp_port = relay.Get(RelayConfig::kRelayUdpPort);
  record.relay_tcp_port = relay.Get(RelayConfig::kRelayTcpPort);
  record.relay_ssltcp_port = relay.Get(RelayConfig::kRelaySslTcpPort);
  p2pStatistics::Instance()->AddConnflowMsg(session_id(), record);

  auto config = std::make_unique<PortConfiguration>();
  config->stun_addresses.emplace_back();
  config->username = record.username;
  config->password = relay.Get(RelayConfig::kPassword);
  config->magic_cookie = record.magic_cookie;
  config->AddRelay(relay.RelayAddresses(host), 0);
  ConfigReady(std::move(config));
}

}  // namespace p2p
