#include "tests/support/packet_listener.h"

#include <stdexcept>
#include <utility>

#include "base/deployment.h"
#include "base/net/async_tcp_socket.h"
#include "base/net/async_udp_socket.h"
#include "base/net/socket_server.h"
#include "base/thread/thread.h"

namespace test {
namespace {

constexpr int kBacklog = 16;
constexpr int kReceiveBufferSize = 1 << 20;

}  // namespace

PacketListener::PacketListener(base::Thread* thread, const p2p::ProtocolAddress& address)
    : address_(address) {
  const bool udp = address.protocol == p2p::Protocol::kUdp;
  auto socket = thread->socketserver()->CreateAsyncSocket(udp ? base::SocketType::kDatagram
                                                              : base::SocketType::kStream);
  if (socket && !udp) socket->SetOption(base::SocketOption::kReuseAddress, 1);
  if (!socket || socket->Bind(address.address) < 0 || (!udp && socket->Listen(kBacklog) < 0)) {
    throw std::runtime_error("cannot listen on " + address.address.ToString());
  }
  address_.address = socket->GetLocalAddress();

  if (udp) {
    socket->SetOption(base::SocketOption::kReceiveBufferSize, kReceiveBufferSize);
    datagrams_ = std::make_unique<base::AsyncUDPSocket>(std::move(socket));
    datagrams_->SignalReadPacket.Connect(this, &PacketListener::OnPacket);
  } else {
    listener_ = std::move(socket);
    listener_->SignalReadEvent.Connect(this, &PacketListener::OnAccept);
  }
}

void PacketListener::SendTo(std::string_view packet, const base::SocketAddress& peer) {
  if (datagrams_) {
    datagrams_->SendTo(packet.data(), packet.size(), peer);
  } else if (const auto stream = streams_.find(peer); stream != streams_.end()) {
    stream->second->Send(packet.data(), packet.size());
  }
}

void PacketListener::OnAccept(base::AsyncSocket* listener) {
  base::SocketAddress peer;
  std::unique_ptr<base::AsyncSocket> socket = listener->Accept(&peer);
  if (!socket) return;
  if (address_.protocol == p2p::Protocol::kTcp) return AddStream(std::move(socket), peer);

  socket->SignalReadEvent.Connect(this, [this, peer](base::AsyncSocket*) { ReadGreeting(peer); });
  socket->SignalCloseEvent.Connect(
      this, [this, peer](base::AsyncSocket*, int) { handshakes_.erase(peer); });
  handshakes_[peer] = {std::move(socket)};
}

void PacketListener::ReadGreeting(const base::SocketAddress& peer) {
  Handshake& handshake = handshakes_.at(peer);
  char bytes[base::kSslTcpGreeting.size()];
  const int count = handshake.socket->Recv(bytes, sizeof(bytes) - handshake.greeting.size());
  if (count <= 0) return;
  handshake.greeting.append(bytes, count);
  if (handshake.greeting.size() < sizeof(bytes)) return;

  auto [socket, greeting] = std::move(handshakes_.extract(peer).mapped());
  if (greeting != base::kSslTcpGreeting) return;
  socket->SignalReadEvent.Disconnect(this);
  socket->SignalCloseEvent.Disconnect(this);
  socket->Send(base::kSslTcpAnswer.data(), base::kSslTcpAnswer.size());
  AddStream(std::move(socket), peer);
}

void PacketListener::AddStream(std::unique_ptr<base::AsyncSocket> stream,
                               const base::SocketAddress& peer) {
  auto socket = std::make_unique<base::AsyncTCPSocket>(std::move(stream));
  socket->SignalReadPacket.Connect(this, &PacketListener::OnPacket);
  socket->SignalClose.Connect(this, [this, peer](base::AsyncPacketSocket*, int) {
    streams_.erase(peer);
    SignalClose(peer);
  });
  streams_[peer] = std::move(socket);
}

void PacketListener::OnPacket(const char* data, size_t size, const base::SocketAddress& peer,
                              base::AsyncPacketSocket* /*socket*/) {
  SignalPacket({data, size}, peer);
}

}  // namespace test
