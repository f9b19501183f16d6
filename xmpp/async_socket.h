// The connection as an XmppClient sees it. The client owns it, on the XMPP thread.

#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "base/net/socket_address.h"
#include "base/thread/signal.h"

namespace xmpp {

class AsyncSocket {
 public:
  enum class State { kClosed = 0, kOpen = 3, kTlsConnecting = 4, kTlsOpen = 5 };

  virtual ~AsyncSocket() = default;

  virtual State state() const = 0;
  virtual int error() const = 0;
  virtual int GetError() const = 0;

  // True while the connect is under way, too.
  virtual bool Connect(const base::SocketAddress& address) = 0;
  // False when there is nothing to read.
  virtual bool Read(std::span<char> buffer, size_t* count) = 0;
  // Takes everything, and never blocks.
  virtual bool Write(std::string_view bytes) = 0;
  virtual bool Close() = 0;
  virtual bool StartTls(const std::string& domain) = 0;
  // Asks that all that is written be delivered, even if the socket is closed and destroyed first.
  virtual void Linger() {}

  base::Signal<> SignalConnected;
  base::Signal<> SignalSSLConnected;
  base::Signal<> SignalClosed;
  base::Signal<> SignalRead;
  base::Signal<> SignalError;
};

}  // namespace xmpp
