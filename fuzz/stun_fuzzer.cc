// Any packet may be parsed, and may arrive at a port from a stranger or over a connection. What
// parses is written back so that it parses strictly, to the same message.

#include <cstdlib>

#include "base/net/network.h"
#include "p2p/base/connection.h"
#include "p2p/base/stun_port.h"
#include "tests/support/packet_listener.h"
#include "tests/support/simulation.h"

namespace {

// The second parse has to give a message that serializes to the same bytes as the first. The input
// itself is not compared, only what was written from it.
void CheckRewriting(std::string_view packet, p2p::StunParsing parsing) {
  const auto message = p2p::StunMessage::Parse(packet, parsing);
  if (!message) return;
  const std::string written = message->Serialize();
  const auto again = p2p::StunMessage::Parse(written);
  if (!p2p::HasStunFraming(written) || !again || again->Serialize() != written) std::abort();
}

// The fuzzer cannot guess random credentials, so it writes stand-ins for them.
std::string Replace(std::string packet, std::string_view stand_in, std::string_view value) {
  if (const size_t at = packet.find(stand_in); at != packet.npos) {
    packet.replace(at, stand_in.size(), value);
  }
  return packet;
}

// Sends one input to the port from two sides: as the server's reply to the request that
// PrepareAddress causes, and as the peer's reply to the connection's ping.
void FeedPort(const std::string& input) {
  test::Simulation simulation;
  base::Network network("eth0", test::IP("10.0.0.1"));
  test::PacketListener server(simulation.thread(), {{"10.0.0.2", 1}});
  test::PacketListener peer(simulation.thread(), {{"10.0.0.3", 1}});
  p2p::StunPort port(simulation.thread(), nullptr, &network, {network.ip(), 0},
                     server.address().address);

  base::HasSlots slots;
  port.SignalUnknownAddress.Connect(&slots, [](auto* at, auto& source, auto& request, auto&) {
    at->SendBindingResponse(request, source);
  });
  // The fragment is known once the port exists, so it is filled in here. The transaction id has to
  // wait for a request, so the handler below fills it in.
  const std::string packet = Replace(input, "PortPortPortPort", port.username_fragment());
  for (test::PacketListener* listener : {&server, &peer}) {
    listener->SignalPacket.Connect(&slots, [&, listener](std::string_view request, auto& source) {
      // A STUN header is 20 bytes: two of type, two of length, then these 16. Echoing them lets
      // the reply match the pending request.
      listener->SendTo(Replace(packet, "IdIdIdIdIdIdIdId", request.substr(4, 16)), source);
      // Each listener answers one request, so replies cannot set off further replies without end.
      listener->SignalPacket.DisconnectAll();
    });
  }

  port.PrepareAddress();
  const p2p::Candidate remote = {
      .protocol = "udp", .address = peer.address().address, .username = "PeerPeerPeerPeer"};
  port.CreateConnection(remote, p2p::CandidateOrigin::kSignaling)->Ping(base::Time());
  // Packets are handled here, after both listeners and the connection are in place.
  simulation.RunFor(0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string packet(reinterpret_cast<const char*>(data), size);
  CheckRewriting(packet, p2p::StunParsing::kStrict);
  CheckRewriting(packet, p2p::StunParsing::kSkipOptional);
  FeedPort(packet);
  return 0;
}
