// Drives the program lab_peer, a host of the shared library. The files in tests/peer/ list its
// commands and reports.
//
//   const std::string key = alice.Do({"send", bob.jid(), path});
//   bob.Await({"offer", key});
//   bob.Do({"accept", key, save_path});
//   EXPECT_THAT(alice.Await({"ended", key}), ElementsAre("complete", "none", ""));
//
// A wait that runs out throws, and so does one for a peer that has died.

#pragma once

#include <list>
#include <memory>
#include <optional>
#include <string>

#include "tests/lab/network.h"
#include "tests/lab/process.h"
#include "tests/peer/words.h"

namespace lab {

using peer::Words;

// The command that runs this build's lab_peer.
Command PeerProgram();

class Peer {
 public:
  // Starts the program, which is not logged in yet. `servers` is its server list.
  Peer(const Node& host, std::string account, uint16_t xmpp_port, Words servers,
       Command program = PeerProgram());

  // The full JID, which is the same after each log-in.
  std::string jid() const;
  Process& process() { return *process_; }

  // These wait until the peer is online, or its stream has closed.
  void LogIn();
  void LogOut();
  // Kills the program, if it still runs, and starts it anew.
  void Restart();

  // Runs a command and gives its result.
  std::string Do(const Words& command);

  // Takes the oldest report that begins with `start`, and gives its other words. The rest stay.
  Words Await(const Words& start, Duration limit = kPatience);
  // The same without waiting.
  std::optional<Words> Take(const Words& start);

 private:
  const Node& host_;
  const std::string account_;
  const uint16_t xmpp_port_;
  const Words servers_;
  const Command program_;
  std::unique_ptr<Process> process_;
  std::list<Words> reports_;
};

}  // namespace lab
