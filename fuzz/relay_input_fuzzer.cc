// Whatever a relay server sends, its port announces itself at most once and never without an
// address.
//
// The first byte picks the protocol. Then come steps: an action, a length, and a packet that long.

#include <cstdlib>

#include "base/net/network.h"
#include "p2p/base/connection.h"
#include "p2p/base/relay_port.h"
#include "tests/support/packet_listener.h"
#include "tests/support/simulation.h"

namespace {

// Bits of a step's action.
constexpr int kAnswerLastRequest = 1;
constexpr int kSendData = 2;
constexpr int kToAnotherPeer = 4;
constexpr int kWait = 8;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  test::Simulation simulation;
  base::Network network("eth0", test::IP("10.0.0.1"));
  test::PacketListener server(simulation.thread(),
                              {{"203.0.113.1", 1}, static_cast<p2p::Protocol>(data[0] % 3)});
  p2p::RelayPort port(simulation.thread(), nullptr, &network, {network.ip(), 0}, "UserUserUserUser",
                      "", "KEKS");

  base::HasSlots slots;
  base::SocketAddress client;
  std::string id(p2p::kStunTransactionIdSize, '0');
  server.SignalPacket.Connect(&slots, [&](std::string_view packet, auto& source) {
    client = source;
    if (p2p::HasStunFraming(packet)) id = packet.substr(p2p::kStunTransactionIdOffset, id.size());
  });
  int announcements = 0;
  port.SignalAddressReady.Connect(&slots, [&](auto*) {
    if (++announcements > 1 || port.candidates().empty()) std::abort();
  });
  port.SignalUnknownAddress.Connect(&slots, [&](auto*, auto& source, auto& request, auto& name) {
    port.CreateConnection({.protocol = "udp", .address = source, .username = name},
                          p2p::CandidateOrigin::kThisPort);
    port.SendBindingResponse(request, source);
  });

  // Twice, so that there is a server to fall back on.
  port.AddServerAddress(server.address());
  port.AddServerAddress(server.address());
  port.PrepareAddress();
  simulation.RunFor(0);

  std::string_view steps(reinterpret_cast<const char*>(data) + 1, size - 1);
  while (steps.size() >= 2) {
    const int action = steps[0];
    std::string packet(steps.substr(2, static_cast<uint8_t>(steps[1])));
    steps.remove_prefix(2 + packet.size());

    if (action & kSendData) {
      port.SendTo(packet, {"10.0.0.2", action & kToAnotherPeer ? 2 : 1}, p2p::PacketKind::kPayload);
    } else {
      if (action & kAnswerLastRequest && packet.size() >= p2p::kStunHeaderSize) {
        packet.replace(p2p::kStunTransactionIdOffset, id.size(), id);
      }
      server.SendTo(packet, client);
    }
    simulation.RunFor(action & kWait ? 4000 : 0);
  }
  return 0;
}
