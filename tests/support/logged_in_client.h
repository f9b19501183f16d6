// A real XmppClient that has logged in, with the test in the place of its server. For testing
// tasks.
//
//   test::Simulation simulation;
//   test::LoggedInClient alice(&simulation);
//   base::Task::Launch(std::make_unique<PingTask>(alice.client()));
//   EXPECT_THAT(alice.TakeSent(), ElementsAre(R"(<iq type="get" id="2">...</iq>)"));
//   alice.Receive("<iq type='result' id='2'/>");
//
// The log-in uses the ids "0" and "1". Nothing passes through the simulation's network.

#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tests/support/simulation.h"
#include "xmpp/xmpp_pump.h"

namespace test {

class LoggedInClient {
 public:
  explicit LoggedInClient(Simulation* simulation, std::string_view jid = "alice@example.org/home");
  ~LoggedInClient();

  // Null once the stream has closed.
  xmpp::XmppClient* client() const { return pump_.client(); }
  xmpp::XmppPump& pump() { return pump_; }
  const xmpp::Jid& jid() const { return jid_; }

  // Both first, and Receive also afterwards, let all run that is due now.

  // Literal text from the server: any number of stanzas in "jabber:client", or part of one.
  void Receive(std::string_view text);
  // The literal stanzas sent since the last call.
  std::vector<std::string> TakeSent();

  // From now on what either addresses to the other's account also reaches the other, with "from"
  // filled in, after `delay_ms`. `other` must not be destroyed while the simulation still runs.
  void LinkWith(LoggedInClient* other, int delay_ms = 0);
  // What this one sends from now on is lost.
  void FallSilent() { links_.clear(); }

 private:
  class Socket;
  struct Link {
    LoggedInClient* peer;
    int delay_ms;
  };

  void OnStanzaSent(std::string stanza);

  Simulation* const simulation_;
  const xmpp::Jid jid_;
  std::vector<std::string> sent_;
  std::vector<Link> links_;
  Socket* socket_ = nullptr;  // The client's; good while there is one.
  base::MessageHandler deliveries_;
  xmpp::XmppPump pump_;
};

}  // namespace test
