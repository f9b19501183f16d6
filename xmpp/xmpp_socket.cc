#include "xmpp/xmpp_socket.h"

#include <atomic>
#include <utility>

#include "base/net/proxy_socket.h"
#include "base/net/socket_server.h"
#include "base/thread/thread.h"
#include "xmpp/lingering_sockets.h"

namespace xmpp {
namespace {

constinit std::atomic<XmppSocket::TlsFactory> g_tls_factory = &base::SSLAdapter::Create;

std::unique_ptr<base::SSLAdapter> CreateSocketChain(const XmppClientSettings& settings) {
  std::unique_ptr<base::AsyncSocket> socket =
      base::Thread::Current()->socketserver()->CreateAsyncSocket(base::SocketType::kStream);
  if (!socket) return nullptr;
  if (settings.use_proxy) {
    base::SocketAddress address = settings.proxy_address;
    // Left alone, the socket would look the name up.
    if (address.IsUnresolved()) address = base::SocketAddress(0, address.port());
    const base::ProxyInfo proxy{settings.proxy_type, address, settings.proxy_user,
                                settings.proxy_password};
    socket = base::WrapInProxy(std::move(socket), proxy, /*user_agent=*/"");
  }
  return g_tls_factory.load()(std::move(socket));
}

}  // namespace

void SendBuffered(base::Socket& socket, base::ByteBuffer& buffer) {
  while (buffer.Length() > 0) {
    const int sent = socket.Send(buffer.Data(), buffer.Length());
    if (sent < 1) return;
    buffer.Shift(sent);
  }
}

XmppSocket::TlsFactory XmppSocket::SetTlsFactory(TlsFactory factory) {
  return g_tls_factory.exchange(factory);
}

XmppSocket::XmppSocket(const XmppClientSettings& settings, LingeringSockets* lingering)
    : socket_(CreateSocketChain(settings)), lingering_(lingering), direct_(!settings.use_proxy) {
  if (!socket_) return;
  socket_->SignalReadEvent.Connect(this, [this](auto*) { SignalRead(); });
  socket_->SignalWriteEvent.Connect(this, [this](auto*) { Flush(); });
  socket_->SignalConnectEvent.Connect(this, [this](auto*) { OnConnectEvent(); });
  socket_->SignalCloseEvent.Connect(this, [this](auto*, int error) { OnCloseEvent(error); });
}

XmppSocket::~XmppSocket() {
  XmppSocket::Close();
  DisconnectAll();
  if (linger_ && !lost_ && socket_) lingering_->Add(std::move(socket_), std::move(unsent_));
}

bool XmppSocket::Connect(const base::SocketAddress& address) {
  if (!lingering_ || lingering_->empty()) return ConnectNow(address);
  lingering_->SignalEmpty.Connect(this, [this, address] {
    lingering_->SignalEmpty.Disconnect(this);
    if (!close_requested_) ConnectNow(address);
  });
  return true;
}

bool XmppSocket::ConnectNow(const base::SocketAddress& address) {
  // The name was looked up on the host's thread, and the socket would look it up again, here.
  const base::SocketAddress target =
      direct_ && address.IsUnresolved() ? base::SocketAddress(0, address.port()) : address;
  if (socket_ && (socket_->Connect(target) >= 0 || socket_->IsBlocking())) return true;
  OnCloseEvent(socket_ ? socket_->GetError() : base::SocketError::kTooManySockets);
  return false;
}

bool XmppSocket::Read(std::span<char> buffer, size_t* count) {
  const int received = socket_ ? socket_->Recv(buffer.data(), buffer.size()) : -1;
  if (received < 1) return false;
  *count = received;
  return true;
}

bool XmppSocket::Write(std::string_view bytes) {
  unsent_.WriteString(bytes);
  Flush();
  return true;
}

bool XmppSocket::Close() {
  close_requested_ = true;
  if (state_ != State::kOpen || linger_ || socket_->Close() != 0) return false;
  state_ = State::kClosed;
  SignalClosed();
  return true;
}

bool XmppSocket::StartTls(const std::string& domain) {
  if (!socket_ || socket_->StartSSL(domain, /*restartable=*/false) != 0) return false;
  state_ = State::kTlsConnecting;
  return true;
}

void XmppSocket::OnConnectEvent() {
  if (state_ != State::kTlsConnecting) {
    state_ = State::kOpen;
    SignalConnected();
    return;
  }
  state_ = State::kTlsOpen;
  // The new stream's header has been waiting for the handshake.
  if (SignalSSLConnected()) Flush();
}

void XmppSocket::OnCloseEvent(int error) {
  lost_ = true;
  if (error != 0 || !close_requested_) SignalCloseEvent(error);
}

void XmppSocket::Flush() {
  if (socket_) SendBuffered(*socket_, unsent_);
}

}  // namespace xmpp
