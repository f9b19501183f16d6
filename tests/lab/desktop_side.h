// One of a peer's two desktop managers, initialised. tests/peer/desktop.cc lists the commands.

#pragma once

#include <string>

#include "tests/lab/peer.h"

namespace lab {

class DesktopSide {
 public:
  // `side` is "server" or "viewer". The peer is online. The manager is told `own_jid`, or without
  // one the peer's full JID.
  DesktopSide(Peer& peer, std::string side, const std::string& own_jid = "");

  Peer& peer() const { return peer_; }

  // Runs "desktop-COMMAND SIDE ARGUMENTS".
  std::string Do(const std::string& command, const Words& arguments = {});
  // Waits for a VNCHostEvent, and gives its text.
  std::string Await(const std::string& key, int event);

  // These give the key: once `other` has heard of the request, and once both are ready.
  std::string Ask(DesktopSide& other);
  std::string Connect(DesktopSide& other);

 private:
  Peer& peer_;
  const std::string side_;
};

}  // namespace lab
