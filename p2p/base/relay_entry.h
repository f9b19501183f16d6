// One connection from a relay port to its relay server. The port owns it, on the worker thread.
//
// Packets travel wrapped in STUN messages that name the peer. An entry is dedicated to one peer,
// and once the server has confirmed that lock, that peer's packets travel bare in both directions.

#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>

#include "base/net/async_packet_socket.h"
#include "base/thread/signal.h"
#include "p2p/base/protocol.h"
#include "p2p/base/stun_request.h"

namespace p2p {

class RelayPort;

// The bit of the options attribute that asks for the lock, and confirms it.
inline constexpr int kRelayLockBit = 0;

// Every message of the relay exchange opens with the cookie attribute.
bool HasRelayCookie(std::string_view packet, std::string_view cookie);

class RelayEntry : public base::HasSlots {
 public:
  RelayEntry(RelayPort* port, size_t server_index);

  // The peer that this entry is dedicated to.
  const std::optional<base::SocketAddress>& ext_addr() const { return ext_addr_; }
  void set_ext_addr(const base::SocketAddress& address) { ext_addr_ = address; }
  size_t server_index() const { return server_index_; }
  // Whether the server has granted an address.
  bool connected() const { return connected_; }
  bool locked() const { return locked_; }
  // Whether it has tried every server of the port, and so will never connect again.
  bool exhausted() const;

  // Tries the port's servers in order, and stays unconnected when none is left.
  void Connect();
  // Negative on failure, with the reason in GetError.
  int SendTo(std::string_view packet, const base::SocketAddress& address);
  int SetOption(base::SocketOption option, int value);
  int GetError() const;

 private:
  friend class AllocateRequest;

  const ProtocolAddress& server() const;
  bool OpenSocket();
  void Allocate(int delay_ms);
  void OnAllocated(const base::SocketAddress& mapped);
  void HandleConnectFailure();

  StunMessage MakeSendRequest(std::string_view packet, const base::SocketAddress& address) const;
  int SendPacket(std::string_view packet);
  void OnReadPacket(const char* data, size_t size, const base::SocketAddress& source,
                    base::AsyncPacketSocket* socket);
  void OnServerMessage(const StunMessage& message);

  RelayPort* const port_;
  std::optional<base::SocketAddress> ext_addr_;
  size_t server_index_;
  std::unique_ptr<base::AsyncPacketSocket> socket_;
  bool connected_ = false;
  bool locked_ = false;
  StunRequestManager requests_;
};

}  // namespace p2p
