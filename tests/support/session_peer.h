// One endpoint of peer-to-peer sessions in a simulation: a logged-in client, a session manager
// joined to it, and real ports on one address of the in-memory network.
//
//   test::SessionPeer alice(&simulation, "alice@example.org/home", "10.0.0.1");
//   test::SessionPeer bob(&simulation, "bob@example.org/work", "10.0.0.2");
//   alice.LinkWith(&bob);
//
// Without a link the test plays the other side, with account().Receive and account().TakeSent.

#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "p2p/base/http_port_allocator.h"
#include "session/session_manager.h"
#include "tests/support/fake_networks.h"
#include "tests/support/logged_in_client.h"
#include "tests/support/simulation.h"

namespace test {

class SessionPeer {
 public:
  // Without an address it finds no candidates.
  SessionPeer(Simulation* simulation, std::string_view jid, std::string_view address = {});

  // Routes the stanzas of the two to each other.
  void LinkWith(SessionPeer* other, int delay_ms = 10) {
    account_.LinkWith(&other->account_, delay_ms);
  }
  // As a log-out does.
  void DestroyManager() { manager_.reset(); }

  const xmpp::Jid& jid() const { return account_.jid(); }
  LoggedInClient& account() { return account_; }
  p2p::SessionManager* manager() const { return manager_.get(); }
  FakeRelayDirectory& relays() { return relays_; }

 private:
  LoggedInClient account_;
  FakeNetworks networks_;
  FakeRelayDirectory relays_;
  p2p::HttpPortAllocator allocator_;
  std::unique_ptr<p2p::SessionManager> manager_;
};

}  // namespace test
