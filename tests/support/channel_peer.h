// One end of a peer-to-peer channel with all that stands beneath it, and a wire for its candidates
// in place of a session. It is built, used and destroyed on one thread, which may be the other
// end's too.

#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/thread/message.h"
#include "p2p/base/p2p_transport.h"
#include "p2p/base/p2p_transport_channel.h"
#include "tests/support/fake_networks.h"

namespace test {

class ChannelPeer : public base::HasSlots {
 public:
  // Borrows `networks`. `servers` is the host's list of relay and STUN servers.
  ChannelPeer(base::NetworkManager* networks, std::vector<std::string> servers,
              const p2p::SessionID& session_id = {"1", "alice@vorkatel.example/home"});

  // Starts gathering. `send` carries each batch of candidates to the other end's Receive.
  void Connect(std::function<void(const std::string&)> send);
  // Between two ends on one thread.
  void Connect(ChannelPeer* other);
  void Receive(const std::string& xml);

  // The kind of path in use, as "local/udp > stun/udp"; empty while there is none.
  std::string Route() const;

  FakeRelayDirectory& directory() { return directory_; }
  p2p::HttpPortAllocator& allocator() { return allocator_; }
  p2p::P2PTransport& transport() { return transport_; }
  p2p::P2PTransportChannel& channel() { return *channel_; }
  const std::vector<std::string>& received() const { return received_; }

 private:
  FakeRelayDirectory directory_;
  p2p::HttpPortAllocator allocator_;
  p2p::P2PTransport transport_;
  p2p::P2PTransportChannel* const channel_;
  std::vector<std::string> received_;
  base::MessageHandler inbox_;
};

}  // namespace test
