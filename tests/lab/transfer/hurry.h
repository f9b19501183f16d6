// Peers whose clocks a test puts forward, so that it need not sit out a time-out of minutes.

#pragma once

#include "tests/lab/peer_pair.h"
#include "tests/lab/transfer/clock_lead.h"

namespace lab {

struct HurriedPair : PeerPair {
  explicit HurriedPair(Route route = Route::kDirect)
      : PeerPair(route, {Program("lab_hurried_peer")}, {Program("lab_hurried_peer")}) {}
};

// Small, so that timers fire in their order.
inline constexpr int kClockStepSeconds = 4;

inline void StepClock(Peer& peer) { *MapClockLead(peer.process().folder()) += kClockStepSeconds; }

// After each step a message goes to the server and back, behind the peer's own stanzas: however
// busy the machine, their answers come in time.
inline void Hurry(Peer& peer, int seconds) {
  for (int passed = 0; passed < seconds; passed += kClockStepSeconds) {
    StepClock(peer);
    peer.Do({"say", peer.jid(), "tick"});
    peer.Await({"message", peer.jid()});
  }
}

}  // namespace lab
