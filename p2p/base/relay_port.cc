/*
 * Carries packets to a relay server through a list of entries, the first of which also stands in
 * for the others. Servers are queued first, then PrepareAddress connects the first entry. From
 * then on SendTo looks up the peer's own entry, makes one when data calls for it, and uses the
 * first entry until that one is connected. An entry, as a friend, can publish its address,
 * announce readiness and have connections dropped that have no way left.
 */
#include "p2p/base/relay_port.h"

#include <algorithm>

#include "base/deployment.h"
#include "p2p/base/connection.h"
#include "p2p/base/port_proxy_settings.h"
#include "p2p/base/relay_entry.h"

namespace p2p {

RelayPort::RelayPort(base::Thread* thread, base::SocketFactory* factory, base::Network* network,
                     base::SocketAddress local_address, std::string username, std::string password,
                     std::string_view magic_cookie)
    : Port(thread, kRelayPortType, factory, network),
      local_addr_(std::move(local_address)),
      magic_cookie_(magic_cookie.empty() ? base::kRelayCookie : magic_cookie) {
  SetCredentials(std::move(username), std::move(password));
  // Stays unconnected until PrepareAddress, but exists from here on, so the other methods use
  // entries_.front() without a check.
  entries_.push_back(std::make_unique<RelayEntry>(this, 0));
}

// Defined here because destroying entries_ needs the full RelayEntry, which the header only
// declares.
RelayPort::~RelayPort() = default;

void RelayPort::AddServerAddress(const ProtocolAddress& server) {
  if (server.protocol == Protocol::kSslTcp && PortProxySettings::Get().MayBeHttps()) {
    server_addrs_.push_front(server);
  } else {
    server_addrs_.push_back(server);
  }
}

void RelayPort::PrepareAddress() {
  ready_ = false;
  entries_.front()->Connect();
}

void RelayPort::AddExternalAddress(const ProtocolAddress& external) {
  AddAddress(external.address, external.protocol, /*final=*/false);
}

void RelayPort::SetReady() {
  // Repeated calls signal once, until PrepareAddress clears the flag again.
  if (!std::exchange(ready_, true)) SignalAddressReady(this);
}

Connection* RelayPort::CreateConnection(const Candidate& remote, CandidateOrigin origin) {
  // The server accepts streams for us, but opens none.
  if (StringToProto(remote.protocol) != Protocol::kUdp && origin != CandidateOrigin::kThisPort) {
    return nullptr;
  }
  if (remote.type == kRelayPortType) return nullptr;

  const auto local = std::find_if(
      candidates().begin(), candidates().end(),
      [&](const Candidate& candidate) { return candidate.protocol == remote.protocol; });
  // Without a local candidate of the remote's protocol, the connection gets index 0.
  const size_t index = local == candidates().end() ? 0 : local - candidates().begin();
  return AddConnection(std::make_unique<ProxyConnection>(this, index, remote));
}

int RelayPort::SendTo(std::string_view packet, const base::SocketAddress& address,
                      PacketKind kind) {
  // Checks go to many addresses, so only data earns a peer an entry of its own.
  RelayEntry* entry = FindEntry(address);
  if (!entry && kind == PacketKind::kPayload) entry = DedicateEntry(address);
  // While the peer's own entry is still connecting, the first one carries its packets.
  if (!entry || !entry->connected()) entry = entries_.front().get();
  if (!entry->connected()) return Fail(base::SocketError::kWouldBlock);

  if (entry->SendTo(packet, address) < 0) return Fail(entry->GetError());
  // Counts the caller's bytes, not the wrapping: 100 bytes in give 100 back.
  return static_cast<int>(packet.size());
}

// A connection's packets go through its peer's own entry or else the first. Once neither will ever
// connect again, its pings would only time out, slowly, while the channel keeps relying on it.
void RelayPort::OnEntryExhausted() {
  if (!entries_.front()->exhausted()) return;
  for (const auto& [address, connection] : connections()) {
    const RelayEntry* own = FindEntry(address);
    if ((!own || own->exhausted()) && connection->connected()) {
      connection->Lose("relay allocation lost");
    }
  }
}

RelayEntry* RelayPort::FindEntry(const base::SocketAddress& peer) const {
  for (const auto& entry : entries_) {
    // An entry without a peer holds an empty optional, which equals no address.
    if (entry->ext_addr() == peer) return entry.get();
  }
  return nullptr;
}

RelayEntry* RelayPort::DedicateEntry(const base::SocketAddress& peer) {
  // The first peer takes the first entry, which is the only one as long as it has no peer, so
  // back() below is that same entry. A second peer gets a new entry, which starts at the server
  // the first has reached instead of at index 0.
  if (entries_.front()->ext_addr()) {
    entries_.push_back(std::make_unique<RelayEntry>(this, entries_.front()->server_index()));
    entries_.back()->Connect();
  }
  entries_.back()->set_ext_addr(peer);
  return entries_.back().get();
}

int RelayPort::SetOption(base::SocketOption option, int value) {
  options_.emplace_back(option, value);
  int result = 0;
  for (const auto& entry : entries_) {
    // A failure does not keep the option from the remaining entries. The last failure decides the
    // result.
    if (entry->SetOption(option, value) < 0) result = Fail(entry->GetError());
  }
  return result;
}

}  // namespace p2p
