// Two hosts with all the servers that they need to find each other, and two peers on them.
//
//   lab::PeerPair pair(lab::Route::kStun);
//   pair.bob_host.Lose(0.05);
//   pair.alice.Do({"say", pair.bob.jid(), "hello"});

#pragma once

#include <memory>
#include <string>

#include "tests/lab/network.h"
#include "tests/lab/peer.h"
#include "tests/lab/prosody.h"
#include "tests/lab/relay_server.h"
#include "tests/lab/servers.h"

namespace lab {

// The best way between the two hosts.
enum class Route {
  kDirect,  // Both are on the public segment.
  kStun,    // Each is behind a port-preserving NAT.
  kRelay,   // Each is behind a fully random NAT.
};

// Alice and Bob are on each other's roster; Carol is a stranger.
struct TwoHosts {
  explicit TwoHosts(Route route);

  // The entry for a host's server list, with the relay and the STUN server.
  std::string ServerEntry() const;

  Prosody prosody;
  StunServer stun;
  RelayServer relay;
  // Null on the direct route.
  const std::unique_ptr<Router> alice_router;
  const std::unique_ptr<Router> bob_router;
  Host alice_host;
  Host bob_host;
};

// Both are online when the constructor returns.
struct PeerPair : TwoHosts {
  explicit PeerPair(Route route, const Command& alice_program = PeerProgram(),
                    const Command& bob_program = PeerProgram());
  // Lets the peers end by themselves, so that a sanitizer has the last word.
  ~PeerPair();

  Peer alice;
  Peer bob;
};

}  // namespace lab
