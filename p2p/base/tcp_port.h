// The port that offers a TCP listening address, and opens TCP and SSL-TCP connections to the peer.
// Each of its connections has a socket of its own.
//
// The listening address is open to anyone, so few accepted sockets wait for their connections at
// once, and one that has brought no check for this port waits only a few seconds, one that has
// half a minute. When a newcomer finds every place taken, the oldest socket that brought no check
// makes room for it; a socket that brought one never does, and where all of them have, the
// newcomer is closed.

#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "base/net/win_firewall.h"
#include "base/thread/timer.h"
#include "p2p/base/candidate_record.h"
#include "p2p/base/connection.h"
#include "p2p/base/port.h"

namespace p2p {

class TCPPort : public Port {
 public:
  // A port with a fixed number only accepts; it does not call the candidates that it is told of.
  TCPPort(base::Thread* thread, base::SocketFactory* factory, base::Network* network,
          base::SocketAddress address,
          base::WinFirewall* firewall = &base::WinFirewall::Instance());

  const base::SocketAddress& address() const { return address_; }

  // The candidate is offered even when the firewall keeps the port from listening, because the peer
  // needs its user name to accept our own connections.
  void PrepareAddress() override;
  Connection* CreateConnection(const Candidate& remote, CandidateOrigin origin) override;
  int SendTo(std::string_view packet, const base::SocketAddress& address, PacketKind kind) override;
  int SetOption(base::SocketOption option, int value) override;

 private:
  // An accepted socket that no connection has taken yet.
  struct Incoming {
    base::SocketAddress address;
    std::unique_ptr<base::AsyncPacketSocket> socket;
    uint32_t accepted_at;
    bool checked = false;  // It brought a check meant for this port.
  };

  bool FirewallForbidsListening() const;
  bool CanReach(const Candidate& remote, CandidateOrigin origin) const;
  void OnAcceptEvent(base::AsyncSocket* listener);
  void OnIncomingPacket(std::string_view packet, const base::SocketAddress& source,
                        base::AsyncPacketSocket* socket);
  // False when every waiting socket brought a check.
  bool DropOldestUnchecked();
  // Until a socket's wait is over, in milliseconds.
  static int WaitLeft(const Incoming& incoming, uint32_t now);
  void DropOverdueIncoming();
  void ScheduleDrop();
  base::AsyncPacketSocket* FindIncoming(const base::SocketAddress& address) const;
  std::unique_ptr<base::AsyncPacketSocket> TakeIncoming(base::AsyncPacketSocket* socket);

  const base::SocketAddress address_;
  base::WinFirewall* const firewall_;
  std::unique_ptr<base::AsyncSocket> socket_;  // Null when it could not be bound.
  std::vector<Incoming> incoming_;             // The oldest first.
  base::Timer silence_timer_;
  CandidateRecord stat_record_;
};

class TCPConnection : public Connection {
 public:
  // Without an accepted socket, it connects to the candidate.
  TCPConnection(TCPPort* port, const Candidate& remote,
                std::unique_ptr<base::AsyncPacketSocket> accepted);

  int Send(std::string_view packet) override;
  base::AsyncPacketSocket* socket() const { return socket_.get(); }

 private:
  bool Dial(const TCPPort& port);
  void OnClose();

  std::unique_ptr<base::AsyncPacketSocket> socket_;  // Null when the system gave none.
};

}  // namespace p2p
