// A server's address for one protocol: a UDP socket, or a TCP or SSL-TCP listener with the
// connections that it has accepted. It belongs to its thread.

#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "base/net/async_packet_socket.h"
#include "p2p/base/protocol.h"

namespace base {
class Thread;
}

namespace test {

class PacketListener : public base::HasSlots {
 public:
  // Throws when the address is taken. Port 0 picks a free one.
  PacketListener(base::Thread* thread, const p2p::ProtocolAddress& address);

  const p2p::ProtocolAddress& address() const { return address_; }
  // Over a stream, only to a peer that is connected.
  void SendTo(std::string_view packet, const base::SocketAddress& peer);

  base::Signal<std::string_view, const base::SocketAddress&> SignalPacket;
  base::Signal<const base::SocketAddress&> SignalClose;

 private:
  struct Handshake {
    std::unique_ptr<base::AsyncSocket> socket;
    std::string greeting;
  };

  void OnAccept(base::AsyncSocket* listener);
  void ReadGreeting(const base::SocketAddress& peer);
  void AddStream(std::unique_ptr<base::AsyncSocket> stream, const base::SocketAddress& peer);
  void OnPacket(const char* data, size_t size, const base::SocketAddress& peer,
                base::AsyncPacketSocket* socket);

  p2p::ProtocolAddress address_;
  std::unique_ptr<base::AsyncPacketSocket> datagrams_;
  std::unique_ptr<base::AsyncSocket> listener_;
  std::map<base::SocketAddress, Handshake> handshakes_;
  std::map<base::SocketAddress, std::unique_ptr<base::AsyncPacketSocket>> streams_;
};

}  // namespace test
