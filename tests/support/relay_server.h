// A small relay server for UDP, TCP and SSL-TCP, on the in-memory network or a real one. It belongs
// to its thread.
//
// Each user name gets one public address, of the protocol that it came by, and keeps it for as long
// as the server lives. Anyone may use it: it is for tests only.

#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "p2p/base/protocol.h"

namespace base {
class Thread;
}

namespace test {

class RelayServer {
 public:
  // Listens on a free port for each protocol.
  RelayServer(base::Thread* thread, uint32_t ip);
  ~RelayServer();

  // Any thread may ask these.
  const p2p::ProtocolAddress& address(p2p::Protocol protocol) const;
  // The entry for a host's server list.
  std::string ConfigText(const std::vector<p2p::Protocol>& protocols = {
                             p2p::Protocol::kUdp, p2p::Protocol::kTcp,
                             p2p::Protocol::kSslTcp}) const;
  // Of the packets that it has passed on, in either direction.
  uint64_t relayed_bytes() const { return relayed_bytes_; }

 private:
  class Service;

  std::atomic<uint64_t> relayed_bytes_ = 0;
  std::map<p2p::Protocol, std::unique_ptr<Service>> services_;
};

}  // namespace test
