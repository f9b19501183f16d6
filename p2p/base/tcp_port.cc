#include "p2p/base/tcp_port.h"

#include <algorithm>
#include <utility>

#include "base/net/async_tcp_socket.h"
#include "base/net/host.h"
#include "base/net/socket_server.h"
#include "base/thread/clock.h"
#include "base/thread/thread.h"

namespace p2p {
namespace {

constexpr int kBacklog = 5;
// A peer sends its first check as soon as its connection stands.
constexpr int kSilenceTimeoutMs = 5'000;
// A check from the peer is taken by a connection once the peer's candidates have come through the
// server, which is seconds. A connection that hears no check for this long stops reading, too.
constexpr int kCheckedWaitMs = 30'000;
// More than the connections that one peer makes, and few enough that a stranger's hold no more
// than a few descriptors and buffers.
constexpr size_t kMaxIncoming = 16;

}  // namespace

TCPPort::TCPPort(base::Thread* thread, base::SocketFactory* factory, base::Network* network,
                 base::SocketAddress address, base::WinFirewall* firewall)
    : Port(thread, kLocalPortType, factory, network),
      address_(std::move(address)),
      firewall_(firewall),
      silence_timer_(thread, [this] { DropOverdueIncoming(); }) {
  auto socket = Port::factory()->CreateAsyncSocket(base::SocketType::kStream);
  if (!socket || socket->Bind(address_) < 0) return;
  socket_ = std::move(socket);
  socket_->SignalReadEvent.Connect(this, &TCPPort::OnAcceptEvent);
}

void TCPPort::PrepareAddress() {
  if (!socket_) {
    SignalAddressError(this);
    return;
  }
  if (!FirewallForbidsListening()) socket_->Listen(kBacklog);
  const base::SocketAddress address = socket_->GetLocalAddress();
  stat_record_.Begin(*this, Protocol::kTcp, address.ToString());
  stat_record_.File("start");
  AddAddress(address, Protocol::kTcp, /*final=*/true);
}

// Listening without leave would make the firewall put a question to the user.
bool TCPPort::FirewallForbidsListening() const {
  return firewall_->Initialize() && firewall_->Enabled() &&
         !firewall_->QueryAuthorized(base::host::ExecutablePath());
}

bool TCPPort::CanReach(const Candidate& remote, CandidateOrigin origin) const {
  const std::optional<Protocol> protocol = StringToProto(remote.protocol);
  if (protocol != Protocol::kTcp && protocol != Protocol::kSslTcp) return false;
  switch (origin) {
    case CandidateOrigin::kThisPort:  // We do not speak the server's side of SSL-TCP.
      return protocol == Protocol::kTcp;
    case CandidateOrigin::kOtherPort:  // Nobody listens where a connection came from.
      return false;
    case CandidateOrigin::kSignaling:
      return address_.port() == 0;
  }
  return false;
}

Connection* TCPPort::CreateConnection(const Candidate& remote, CandidateOrigin origin) {
  if (!CanReach(remote, origin)) return nullptr;
  base::AsyncPacketSocket* const accepted = FindIncoming(remote.address);
  return AddConnection(
      std::make_unique<TCPConnection>(this, remote, accepted ? TakeIncoming(accepted) : nullptr));
}

int TCPPort::SendTo(std::string_view packet, const base::SocketAddress& address,
                    PacketKind /*kind*/) {
  const auto* connection = static_cast<TCPConnection*>(GetConnection(address));
  base::AsyncPacketSocket* const socket = connection ? connection->socket() : FindIncoming(address);
  if (!socket) return -1;
  const int sent = socket->Send(packet.data(), packet.size());
  return sent < 0 ? Fail(socket->GetError()) : sent;
}

int TCPPort::SetOption(base::SocketOption option, int value) {
  return socket_ ? socket_->SetOption(option, value) : Fail(base::SocketError::kNotSocket);
}

void TCPPort::OnAcceptEvent(base::AsyncSocket* listener) {
  base::SocketAddress peer;
  std::unique_ptr<base::AsyncSocket> accepted = listener->Accept(&peer);
  if (!accepted) return;

  // A full list makes room by its oldest stranger. Where every socket brought a check, the newcomer
  // is the stranger.
  if (incoming_.size() >= kMaxIncoming && !DropOldestUnchecked()) {
    thread()->Dispose(std::move(accepted));
    return;
  }
  base::AsyncSocket* const stream = accepted.get();
  auto socket = std::make_unique<base::AsyncTCPSocket>(std::move(accepted));
  socket->SignalReadPacket.Connect(
      this, [this](const char* data, size_t size, const base::SocketAddress& source,
                   base::AsyncPacketSocket* from) {
        OnIncomingPacket({data, size}, source, from);
      });
  socket->SignalClose.Connect(this, [this](base::AsyncPacketSocket* closed, int) {
    thread()->Dispose(TakeIncoming(closed));
  });
  incoming_.push_back({peer, std::move(socket), base::Time()});
  ScheduleDrop();
  // The peer's first check may be waiting already.
  stream->SignalReadEvent(stream);
}

void TCPPort::OnIncomingPacket(std::string_view packet, const base::SocketAddress& source,
                               base::AsyncPacketSocket* socket) {
  if (!OnReadPacket(packet, source)) return;
  // The check may have made a connection, which took the socket.
  for (Incoming& incoming : incoming_) {
    if (incoming.socket.get() == socket) incoming.checked = true;
  }
}

bool TCPPort::DropOldestUnchecked() {
  const auto oldest = std::find_if(incoming_.begin(), incoming_.end(),
                                   [](const Incoming& incoming) { return !incoming.checked; });
  if (oldest == incoming_.end()) return false;
  thread()->Dispose(TakeIncoming(oldest->socket.get()));
  return true;
}

int TCPPort::WaitLeft(const Incoming& incoming, uint32_t now) {
  const int wait = incoming.checked ? kCheckedWaitMs : kSilenceTimeoutMs;
  return wait - base::TimeDiff(now, incoming.accepted_at);
}

void TCPPort::DropOverdueIncoming() {
  const uint32_t now = base::Time();
  std::erase_if(incoming_, [&](Incoming& incoming) {
    if (WaitLeft(incoming, now) > 0) return false;
    incoming.socket->SignalReadPacket.Disconnect(this);
    incoming.socket->SignalClose.Disconnect(this);
    thread()->Dispose(std::move(incoming.socket));
    return true;
  });
  ScheduleDrop();
}

void TCPPort::ScheduleDrop() {
  const uint32_t now = base::Time();
  const auto sooner = [now](const Incoming& a, const Incoming& b) {
    return WaitLeft(a, now) < WaitLeft(b, now);
  };
  const auto next = std::min_element(incoming_.begin(), incoming_.end(), sooner);
  if (next == incoming_.end()) return silence_timer_.Stop();
  silence_timer_.Start(std::max(WaitLeft(*next, now), 0));
}

base::AsyncPacketSocket* TCPPort::FindIncoming(const base::SocketAddress& address) const {
  for (const Incoming& incoming : incoming_) {
    if (incoming.address == address) return incoming.socket.get();
  }
  return nullptr;
}

std::unique_ptr<base::AsyncPacketSocket> TCPPort::TakeIncoming(base::AsyncPacketSocket* socket) {
  const auto entry = std::find_if(incoming_.begin(), incoming_.end(), [&](const Incoming& each) {
    return each.socket.get() == socket;
  });
  std::unique_ptr<base::AsyncPacketSocket> taken = std::move(entry->socket);
  incoming_.erase(entry);
  taken->SignalReadPacket.Disconnect(this);
  taken->SignalClose.Disconnect(this);
  return taken;
}

TCPConnection::TCPConnection(TCPPort* port, const Candidate& remote,
                             std::unique_ptr<base::AsyncPacketSocket> accepted)
    : Connection(port, 0, remote), socket_(std::move(accepted)) {
  // A connect that fails on the spot is followed by no close event.
  if (!socket_ && !Dial(*port)) {
    OnClose();
    return;
  }
  socket_->SignalReadPacket.Connect(
      this,
      [this](const char* data, size_t size, const base::SocketAddress&, base::AsyncPacketSocket*) {
        OnReadPacket({data, size});
      });
  socket_->SignalClose.Connect(this, [this](base::AsyncPacketSocket*, int) { OnClose(); });
}

bool TCPConnection::Dial(const TCPPort& port) {
  set_connected(false);
  const bool ssl = StringToProto(remote_candidate().protocol) == Protocol::kSslTcp;
  socket_ = port.CreatePacketSocket(ssl ? Protocol::kSslTcp : Protocol::kTcp);
  if (!socket_) return false;
  socket_->SignalConnect.Connect(this, [this](base::AsyncPacketSocket*) { set_connected(true); });
  socket_->Bind({port.address().ip(), 0});
  return socket_->Connect(remote_candidate().address) >= 0 || socket_->IsBlocking();
}

void TCPConnection::OnClose() {
  set_connected(false);
  SetWriteState(WriteState::kTimedOut, "tcp closed");
}

int TCPConnection::Send(std::string_view packet) {
  if (!writable()) return Fail(base::SocketError::kWouldBlock);
  const int sent = socket_->Send(packet.data(), packet.size());
  return sent < 0 ? Fail(socket_->GetError()) : sent;
}

}  // namespace p2p
