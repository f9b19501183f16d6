#include "p2p/base/connection_order.h"

#include <compare>
#include <map>

#include "p2p/base/connection.h"
#include "p2p/base/port.h"

namespace p2p {
namespace {

constexpr uint32_t kMinRttGainMs = 10;
constexpr uint32_t kBestPingIntervalMs = 900;

// Less means that `a` is ahead.
std::partial_ordering CompareMerit(const Connection& a, const Connection& b) {
  if (a.write_state() != b.write_state()) return a.write_state() <=> b.write_state();
  if (!a.writable() && a.read_state() != b.read_state()) return a.read_state() <=> b.read_state();
  return b.preference() <=> a.preference();
}

uint32_t TimeSincePing(const Connection& connection, uint32_t now) {
  return connection.last_ping_sent() ? now - *connection.last_ping_sent() : UINT32_MAX;
}

}  // namespace

bool IsBetterConnection(const Connection* a, const Connection* b) {
  const std::partial_ordering merit = CompareMerit(*a, *b);
  return std::is_eq(merit) ? a->rtt() < b->rtt() : std::is_lt(merit);
}

bool ShouldSwitchConnection(const Connection* current, const Connection* top) {
  if (current == top) return false;
  if (!current || !top) return true;
  const std::partial_ordering merit = CompareMerit(*top, *current);
  return std::is_eq(merit) ? current->rtt() >= top->rtt() + kMinRttGainMs : std::is_lt(merit);
}

void PruneConnections(std::span<Connection* const> sorted, const Connection* best) {
  std::map<const base::Network*, const Connection*> leaders;
  if (best) leaders[best->port()->network()] = best;
  for (Connection* connection : sorted) {
    const Connection* leader =
        leaders.try_emplace(connection->port()->network(), connection).first->second;
    if (connection != leader && leader->writable() &&
        connection->preference() <= leader->preference()) {
      connection->Prune();
    }
  }
}

Connection* FindConnectionToPing(std::span<Connection* const> sorted, Connection* best,
                                 uint32_t now) {
  if (best && best->writable() && TimeSincePing(*best, now) >= kBestPingIntervalMs) return best;

  Connection* oldest = nullptr;
  for (Connection* connection : sorted) {
    if (!connection->connected()) continue;
    if (!oldest || TimeSincePing(*connection, now) > TimeSincePing(*oldest, now)) {
      oldest = connection;
    }
  }
  return oldest;
}

}  // namespace p2p
