#include "tests/support/session_peer.h"

#include "session/session_tasks.h"

namespace test {

SessionPeer::SessionPeer(Simulation* simulation, std::string_view jid, std::string_view address)
    : account_(simulation, jid),
      allocator_(&networks_, "test", &relays_),
      manager_(std::make_unique<p2p::SessionManager>(&allocator_, simulation->thread(),
                                                     simulation->thread())) {
  if (!address.empty()) networks_.addresses.emplace_back(address);
  base::Task::Launch(std::make_unique<p2p::SessionManagerTask>(account_.client(), manager_.get()))
      ->EnableOutgoingMessages();
}

}  // namespace test
