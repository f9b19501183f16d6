// Lets a program on this machine reach a transfer's items over HTTP, through a loopback listener.
// The sender answers such a connection itself; the receiver relays it to the sender. The session
// owns it, on the signaling thread.

#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/net/async_socket.h"
#include "base/thread/thread.h"
#include "base/thread/timer.h"
#include "http/stream_relay.h"
#include "session/fileshare/shared_items.h"

namespace p2p {

// The port is left out when it is the scheme's own.
std::string ComposeUrl(bool secure, std::string_view host, uint16_t port, std::string_view path,
                       std::string_view query = {});

class LocalAccess : public base::HasSlots {
 public:
  using Stream = std::unique_ptr<base::StreamInterface>;

  // Borrows both.
  LocalAccess(base::Thread* thread, const SharedItems* items);

  // A file URL where the item is at hand, else one on the listener.
  std::optional<std::string> GetLocalUrl(size_t index, bool preview);
  // Takes no more connections. The URLs that were given out stay the same.
  void Close();

  // Joins a connection to a stream that leads to the sender.
  void Relay(Stream connection, Stream to_sender);
  bool has_relays() const { return !relays_.empty(); }
  size_t relays() const { return relays_.size(); }

  // A slot takes the connection. One that nobody takes is closed.
  base::Signal<Stream&> SignalConnection;
  // The last relay has closed, and no other has come for a while.
  base::Signal<> SignalIdle;

 private:
  bool StartLocalListener();
  void OnListenerAccept(base::AsyncSocket* listener);
  void OnProxyRelayClosed(base::StreamRelay* relay, int error);

  base::Thread* const thread_;
  const SharedItems* const items_;
  std::unique_ptr<base::AsyncSocket> listener_;
  base::SocketAddress address_;
  std::map<base::StreamRelay*, std::unique_ptr<base::StreamRelay>> relays_;
  base::Timer idle_;
};

}  // namespace p2p
