// The real connection of an XmppClient: a stream socket of the current thread, behind the proxy of
// the settings, if any, and always behind the TLS adapter. The client owns it.

#pragma once

#include <memory>

#include "base/net/byte_buffer.h"
#include "base/net/ssl_adapter.h"
#include "xmpp/async_socket.h"
#include "xmpp/xmpp_client_settings.h"

namespace xmpp {

class LingeringSockets;

class XmppSocket : public AsyncSocket, public base::HasSlots {
 public:
  using TlsFactory = std::unique_ptr<base::SSLAdapter> (*)(std::unique_ptr<base::AsyncSocket>);

  // For tests that have no certificate. Returns the previous factory.
  static TlsFactory SetTlsFactory(TlsFactory factory);

  // `lingering` takes the connection over after Linger, and outlives this. Without it nothing
  // lingers.
  explicit XmppSocket(const XmppClientSettings& settings, LingeringSockets* lingering = nullptr);
  ~XmppSocket() override;

  State state() const override { return state_; }
  // Errors travel only by SignalCloseEvent.
  int error() const override { return 0; }
  int GetError() const override { return 0; }

  // Begins once nothing lingers any more: a server drops the old connection of a resource that is
  // bound anew, and with it what it has not read yet.
  bool Connect(const base::SocketAddress& address) override;
  bool Read(std::span<char> buffer, size_t* count) override;
  bool Write(std::string_view bytes) override;
  // Closes only a plain connection that need not linger. Any other ends with this object.
  bool Close() override;
  bool StartTls(const std::string& domain) override;
  void Linger() override { linger_ = lingering_ != nullptr; }

  // The connect failed or the connection was lost. The error is 0 when the other side closed in
  // good order before we did. The client and its engine are not told.
  base::Signal<int> SignalCloseEvent;

 private:
  bool ConnectNow(const base::SocketAddress& address);
  void OnConnectEvent();
  void OnCloseEvent(int error);
  void Flush();

  std::unique_ptr<base::SSLAdapter> socket_;  // Null when the system had none to give.
  LingeringSockets* const lingering_;
  // A proxy takes the server's name as it is; a direct connection needs its address.
  const bool direct_;
  State state_ = State::kClosed;
  base::ByteBuffer unsent_;
  bool linger_ = false;
  bool close_requested_ = false;
  bool lost_ = false;
};

// Sends as much of `buffer` as the socket takes. A failure is left to the close event.
void SendBuffered(base::Socket& socket, base::ByteBuffer& buffer);

}  // namespace xmpp
