// How a channel ranks its connections, and which it keeps, uses and pings.

#pragma once

#include <cstdint>
#include <span>

namespace p2p {

class Connection;

// By state, then by preference, then by round-trip time.
bool IsBetterConnection(const Connection* a, const Connection* b);

// Either may be null. A slightly shorter round trip is not worth a change of route.
bool ShouldSwitchConnection(const Connection* current, const Connection* top);

// On each network whose leading connection is writable, prunes those that can never beat it.
void PruneConnections(std::span<Connection* const> sorted, const Connection* best);

// The one in use when it is due, else the one that has waited longest. Null when there is none.
Connection* FindConnectionToPing(std::span<Connection* const> sorted, Connection* best,
                                 uint32_t now);

}  // namespace p2p
