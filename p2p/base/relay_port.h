// The port that offers an address on a relay server, for peers that cannot reach each other. It has
// one entry, a connection to the server, for each peer that it sends data to.

#pragma once

#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "p2p/base/port.h"

namespace p2p {

class RelayEntry;

class RelayPort : public Port {
 public:
  // The user name is both our name at the server and the port's fragment. An empty cookie stands
  // for the deployment's own.
  RelayPort(base::Thread* thread, base::SocketFactory* factory, base::Network* network,
            base::SocketAddress local_address, std::string username, std::string password,
            std::string_view magic_cookie);
  ~RelayPort() override;

  // Before PrepareAddress, the most preferred first. Behind an HTTPS proxy SSL-TCP jumps the queue.
  void AddServerAddress(const ProtocolAddress& server);
  const std::string& magic_cookie() const { return magic_cookie_; }

  void PrepareAddress() override;
  Connection* CreateConnection(const Candidate& remote, CandidateOrigin origin) override;
  int SendTo(std::string_view packet, const base::SocketAddress& address, PacketKind kind) override;
  // Also holds for the sockets that are opened later.
  int SetOption(base::SocketOption option, int value) override;

 private:
  friend class RelayEntry;

  void AddExternalAddress(const ProtocolAddress& external);
  void SetReady();
  void OnEntryExhausted();
  RelayEntry* FindEntry(const base::SocketAddress& peer) const;
  RelayEntry* DedicateEntry(const base::SocketAddress& peer);

  const base::SocketAddress local_addr_;
  std::deque<ProtocolAddress> server_addrs_;
  bool ready_ = false;
  std::vector<std::unique_ptr<RelayEntry>> entries_;  // Never empty.
  std::vector<std::pair<base::SocketOption, int>> options_;
  const std::string magic_cookie_;
};

}  // namespace p2p
