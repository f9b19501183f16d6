/*
 * Builds the servers, routers and hosts for a route, then starts two peers on them and logs both
 * in. TwoHosts is the base of PeerPair, so the servers are up before the peers start and outlive
 * them. Each host is made from its own router, which must exist first.
 */
#include "tests/lab/peer_pair.h"

namespace lab {
namespace {

std::unique_ptr<Router> RouterFor(Route route) {
  if (route == Route::kDirect) return nullptr;
  return std::make_unique<Router>(route == Route::kStun ? Nat::kPortPreserving : Nat::kFullyRandom);
}

Host HostBehind(Router* router) { return router ? Host(*router) : Host(); }

}  // namespace

TwoHosts::TwoHosts(Route route)
    : prosody({.friends = {{"alice", "bob"}}, .port = NewPort()}),
      alice_router(RouterFor(route)),
      bob_router(RouterFor(route)),
      alice_host(HostBehind(alice_router.get())),
      bob_host(HostBehind(bob_router.get())) {}

std::string TwoHosts::ServerEntry() const {
  return relay->ConfigText() + ",stun.ip=" + kServerName +
         ",stun.port=" + std::to_string(stun.port());
}

PeerPair::PeerPair(Route route, const Command& alice_program, const Command& bob_program)
    : TwoHosts(route),
      alice(alice_host, "alice", prosody.port(), {ServerEntry()}, alice_program),
      bob(bob_host, "bob", prosody.port(), {ServerEntry()}, bob_program) {
  alice.LogIn();
  bob.LogIn();
}

PeerPair::~PeerPair() {
  alice.process().Finish();
  bob.process().Finish();
}

}  // namespace lab
