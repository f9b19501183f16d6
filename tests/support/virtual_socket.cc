/*
 * Carries out socket calls in memory, with delay, rate and cuts taken from the server's network.
 * No call waits: one that cannot finish fails with an error for GetError, and Dispatch later
 * reports progress as signals. Stream bytes go from Send to the peer's Expect, become readable in
 * TakeArrivals and leave through Recv; datagrams go through Carry to the socket bound when they
 * arrive. Work that a socket schedules for itself through At lapses when it closes.
 */
#include "tests/support/virtual_socket.h"

#include <algorithm>
#include <utility>

#include "base/net/path_mtu.h"

namespace test {
namespace {

using base::SocketAddress;
using base::SocketError;
using base::SocketState;
using base::SocketType;

constexpr size_t kMaxDatagramSize = 65507;
constexpr int kConnectTimeoutMs = 21'000;
// How often a stream tries a path that is cut.
constexpr int kRetryMs = 200;

}  // namespace

VirtualSocket::VirtualSocket(VirtualSocketServer* server, SocketType type, uint32_t host_ip,
                             bool silent)
    : server_(server), host_ip_(host_ip), silent_(silent) {
  Open(type);
}

void VirtualSocket::Open(SocketType type) {
  type_ = type;
  life_.id = ++server_->last_id_;
  server_->sockets_[life_.id] = this;
  if (!is_stream()) ScheduleDispatch();
}

int VirtualSocket::Close() {
  if (life_.id == 0) return 0;
  if (VirtualSocket* const other = peer()) {
    // Like a real stack, which tells the peer that its data was thrown away.
    const int error = life_.received.empty() ? SocketError::kNone : SocketError::kReset;
    // The end queues behind data still on its way, so the peer can read that first.
    other->Expect({.arrival = server_->Transit(outward(), 0), .end = error});
  }
  if (life_.binding) server_->bindings_.erase(*life_.binding);
  server_->sockets_.erase(life_.id);
  // This also destroys connections not yet accepted, and each of them tells its caller in turn.
  // Actions waiting under the old id no longer run.
  life_ = Life();
  return Succeed(0);
}

SocketAddress VirtualSocket::GetRemoteAddress() const {
  return life_.state == SocketState::kConnected ? life_.remote : SocketAddress();
}

int VirtualSocket::Bind(const SocketAddress& address) {
  if (life_.id == 0) return Fail(SocketError::kNotSocket);
  if (life_.local.port() != 0) return Fail(SocketError::kInvalidArgument);
  SocketAddress local(address.IsAny() ? host_ip_ : address.ip(), address.port());
  if (local.port() == 0) local.SetPort(server_->FreePort(type_, local.ip()));
  if (server_->FindBound(type_, local)) return Fail(SocketError::kAddressInUse);
  life_.local = local;
  life_.binding = {type_, local};
  server_->bindings_[*life_.binding] = this;
  return Succeed(0);
}

SocketAddress VirtualSocket::SourceFor(uint32_t target_ip) {
  if (life_.local.port() == 0) Bind({});
  // A socket bound to any address takes its source from the target. The choice is not stored here,
  // so SendTo can use a different one for each target.
  if (!life_.local.IsAny()) return life_.local;
  const bool loopback = SocketAddress(target_ip, 0).IsLoopbackIP();
  return {loopback ? base::kLoopbackIP : VirtualSocketServer::kDefaultIP, life_.local.port()};
}

int VirtualSocket::Connect(const SocketAddress& address) {
  if (life_.id == 0) Open(SocketType::kStream);
  const uint32_t ip = server_->Resolve(address);
  if (ip == 0) return Fail(SocketError::kAddressNotAvailable);
  if (is_stream() && life_.state == SocketState::kConnecting) return Fail(SocketError::kAlready);
  if (is_stream() && life_.state == SocketState::kConnected) return Fail(SocketError::kIsConnected);

  // outward() below needs both addresses. life_.binding still holds the address that was bound,
  // which Close needs to erase the entry.
  life_.local = SourceFor(ip);
  life_.remote = {ip, address.port()};
  life_.state = is_stream() ? SocketState::kConnecting : SocketState::kConnected;
  if (!is_stream()) return Succeed(0);
  const int64_t deadline = server_->Now() + kConnectTimeoutMs;
  At(server_->Transit(outward(), 0), [this, deadline] { Knock(deadline); });
  return Fail(SocketError::kWouldBlock);
}

// The request for a connection is due at the other host.
void VirtualSocket::Knock(int64_t deadline) {
  const int64_t now = server_->Now();
  if (server_->FindPath(outward()).cut || server_->FindPath(inward()).cut) {
    if (now >= deadline) return End(SocketError::kTimedOut);
    // The last try falls exactly on the deadline. Connecting at time 0 over a cut path of 50 ms
    // knocks at 50, 250 and so on to 20850, then at 21000.
    return At(std::min(now + kRetryMs, deadline), [this, deadline] { Knock(deadline); });
  }
  const int64_t answered = server_->Transit(inward(), 0);
  VirtualSocket* const listener = server_->FindBound(type_, life_.remote);
  if (!listener || !listener->life_.listening) {
    // A refusal raises no connect event; it shows as a close event with kRefused.
    return At(answered, [this] { End(SocketError::kRefused); });
  }
  // Both ends are linked from here on, but the caller counts as connected only once the answer has
  // travelled back.
  life_.peer_id = listener->life_.backlog.emplace_back(listener->Answer(*this))->life_.id;
  listener->ScheduleDispatch();
  At(answered, [this] {
    life_.state = SocketState::kConnected;
    life_.connect_armed = true;
    ScheduleDispatch();
  });
}

// Silent until it is accepted, so that no event is spent before anybody listens.
std::unique_ptr<VirtualSocket> VirtualSocket::Answer(const VirtualSocket& caller) {
  auto socket = std::make_unique<VirtualSocket>(server_, type_, host_ip_, /*silent=*/true);
  socket->life_.state = SocketState::kConnected;
  // The listener's address, but without a binding, so closing this socket leaves the listener's
  // entry alone.
  socket->life_.local = caller.life_.remote;
  socket->life_.remote = caller.life_.local;
  socket->life_.peer_id = caller.life_.id;
  return socket;
}

int VirtualSocket::Listen(int /*backlog*/) {
  if (!is_stream()) return Fail(SocketError::kNotSupported);
  if (!life_.binding) return Fail(SocketError::kInvalidArgument);
  life_.listening = true;
  life_.state = SocketState::kConnecting;
  return Succeed(0);
}

std::unique_ptr<base::AsyncSocket> VirtualSocket::Accept(SocketAddress* peer) {
  life_.read_armed = true;
  if (life_.backlog.empty()) {
    Fail(life_.listening ? SocketError::kWouldBlock : SocketError::kInvalidArgument);
    return nullptr;
  }
  std::unique_ptr<VirtualSocket> socket = std::move(life_.backlog.front());
  life_.backlog.pop_front();
  ScheduleDispatch();
  socket->silent_ = false;
  // Data or an end may have come in while the socket was silent.
  socket->ScheduleDispatch();
  if (peer) *peer = socket->life_.remote;
  Succeed(0);
  return socket;
}

int VirtualSocket::Send(const void* data, size_t size) {
  if (life_.id == 0) return Fail(SocketError::kNotSocket);
  if (life_.state != SocketState::kConnected) return Fail(SocketError::kNotConnected);
  if (!is_stream()) return SendTo(data, size, life_.remote);
  if (life_.end.value_or(0) != 0) return Fail(*life_.end);

  VirtualSocket* const other = peer();
  if (!other) {
    // As with TCP, a write after the peer is gone still succeeds but brings back a reset, which
    // replaces a clean end.
    Expect({.arrival = server_->Transit(inward(), 0), .end = SocketError::kReset});
    return Succeed(size);
  }
  const size_t count = std::min(size, SendRoom());
  if (count == 0 && size != 0) {
    // Only a Send that finds no room arms the write event; after a partial count the caller has to
    // try again.
    life_.write_armed = true;
    return Fail(SocketError::kWouldBlock);
  }
  other->Expect({server_->Transit(outward(), count), {static_cast<const char*>(data), count}});
  return Succeed(count);
}

size_t VirtualSocket::SendRoom() const {
  const size_t window = server_->stream_window_;
  // With a window of 1000 and 700 unread, 300 more fit. The min keeps the unsigned result from
  // wrapping when unread exceeds the window.
  return peer() ? window - std::min(window, peer()->life_.unread) : window;
}

int VirtualSocket::SendTo(const void* data, size_t size, const SocketAddress& address) {
  if (life_.id == 0) return Fail(SocketError::kNotSocket);
  if (is_stream()) return Send(data, size);
  if (address.IsAny()) return Fail(SocketError::kAddressNotAvailable);

  const Datagram datagram = {SourceFor(address.ip()),
                             {address.ip(), address.port()},
                             {static_cast<const char*>(data), size}};
  const size_t mtu = server_->FindPath({datagram.from.ip(), address.ip()}).mtu;
  // At an mtu of 1500, don't-fragment lets 1472 bytes pass and refuses 1473. Without it, Carry
  // counts the datagram as lost and the call still succeeds.
  if (size > kMaxDatagramSize ||
      (life_.dont_fragment && size + VirtualNetwork::kHeaderSize > mtu)) {
    return Fail(SocketError::kMessageTooLong);
  }
  for (const int64_t arrival : server_->Carry(datagram)) {
    // Captures the server and not this socket, so a datagram still arrives after its sender has
    // closed.
    server_->Schedule(arrival, [server = server_, datagram] {
      VirtualSocket* const receiver = server->FindBound(SocketType::kDatagram, datagram.to);
      if (receiver) receiver->ReceiveDatagram(datagram);
    });
  }
  return Succeed(size);
}

void VirtualSocket::ReceiveDatagram(const Datagram& datagram) {
  if (life_.state == SocketState::kConnected && datagram.from != life_.remote) return;
  life_.datagrams.push_back(datagram);
  ScheduleDispatch();
}

void VirtualSocket::Expect(Segment segment) {
  life_.unread += segment.data.size();
  At(segment.arrival, [this] { TakeArrivals(); });
  life_.in_flight.push_back(std::move(segment));
}

void VirtualSocket::TakeArrivals() {
  const int64_t now = server_->Now();
  // Only the front is looked at, so a segment put off by a cut holds back those behind it and the
  // order is kept.
  while (!life_.in_flight.empty() && life_.in_flight.front().arrival <= now) {
    Segment& segment = life_.in_flight.front();
    if (server_->FindPath(inward()).cut || life_.state != SocketState::kConnected) {
      segment.arrival = now + kRetryMs;
      return At(segment.arrival, [this] { TakeArrivals(); });
    }
    if (!life_.end) life_.received += segment.data;
    if (segment.end) End(*segment.end);
    life_.in_flight.pop_front();
    ScheduleDispatch();
  }
}

void VirtualSocket::End(int error) {
  // A clean end, 0, can still turn into an error, but the first error stays.
  if (life_.end.value_or(0) == 0) life_.end = error;
  ScheduleDispatch();
}

void VirtualSocket::Reset() {
  if (life_.peer_id != 0) End(SocketError::kReset);
}

int VirtualSocket::Recv(void* buffer, size_t size) {
  const int count = RecvFrom(buffer, size, nullptr);
  // RecvFrom returns 0 at a clean end; Recv turns that into kReset.
  return count == 0 && size != 0 ? Fail(SocketError::kReset) : count;
}

int VirtualSocket::RecvFrom(void* buffer, size_t size, SocketAddress* sender) {
  if (life_.id == 0) return Fail(SocketError::kNotSocket);
  life_.read_armed = true;
  if (!is_stream()) return TakeDatagram(buffer, size, sender);
  if (sender) *sender = life_.remote;
  return TakeBytes(buffer, size);
}

int VirtualSocket::TakeDatagram(void* buffer, size_t size, SocketAddress* sender) {
  if (life_.datagrams.empty()) return Fail(SocketError::kWouldBlock);
  const Datagram datagram = std::move(life_.datagrams.front());
  life_.datagrams.pop_front();
  ScheduleDispatch();
  // The datagram has left the queue by now, so one too large for the buffer is lost.
  if (datagram.data.size() > size) return Fail(SocketError::kMessageTooLong);
  if (sender) *sender = datagram.from;
  return Succeed(datagram.data.copy(static_cast<char*>(buffer), size));
}

int VirtualSocket::TakeBytes(void* buffer, size_t size) {
  if (life_.state != SocketState::kConnected) return Fail(SocketError::kNotConnected);
  if (life_.received.empty() && !life_.end) return Fail(SocketError::kWouldBlock);
  if (life_.received.empty()) return *life_.end == 0 ? Succeed(0) : Fail(*life_.end);
  const size_t count = life_.received.copy(static_cast<char*>(buffer), size);
  life_.received.erase(0, count);
  life_.unread -= count;
  ScheduleDispatch();
  // The freed room shows at once, without the path's delay, and may bring a waiting sender its
  // write event.
  if (VirtualSocket* const other = peer()) other->ScheduleDispatch();
  return Succeed(count);
}

int VirtualSocket::EstimateMTU(uint16_t* mtu) {
  if (life_.state != SocketState::kConnected) return Fail(SocketError::kNotConnected);
  using Probe = base::NativeSocket::Probe;
  const size_t limit = server_->FindPath(outward()).mtu;
  *mtu = *base::EstimatePathMTU(
      [limit](size_t size) { return size <= limit ? Probe::kFits : Probe::kTooLarge; });
  return 0;
}

int VirtualSocket::SetOption(base::SocketOption option, int value) {
  using base::SocketOption;
  if (option == SocketOption::kDontFragment) life_.dont_fragment = value != 0;
  // Only kDontFragment has an effect. The other options up to kReceiveBufferSize are accepted and
  // ignored, which relies on the order of the enum.
  return option >= SocketOption::kDontFragment && option <= SocketOption::kReceiveBufferSize ? 0
                                                                                             : -1;
}

int VirtualSocket::Succeed(size_t count) {
  error_ = SocketError::kNone;
  return static_cast<int>(count);
}

int VirtualSocket::Fail(int error) {
  error_ = error;
  return -1;
}

// Open gives a new id each time, so a socket that was closed and reopened is not touched by
// actions from its earlier life.
void VirtualSocket::At(int64_t time, std::function<void()> action) {
  server_->Schedule(time, [server = server_, id = life_.id, action = std::move(action)] {
    if (server->Find(id)) action();
  });
}

void VirtualSocket::ScheduleDispatch() {
  // silent_ has to come first: if the flag were set while silent, Accept's call would find it set
  // and do nothing.
  if (silent_ || std::exchange(life_.dispatch_scheduled, true)) return;
  // Goes through the agenda even though it is due now, so no signal fires inside the caller's Send
  // or Recv.
  At(server_->Now(), [this] { Dispatch(); });
}

void VirtualSocket::Dispatch() {
  life_.dispatch_scheduled = false;
  const bool readable =
      !life_.received.empty() || !life_.datagrams.empty() || !life_.backlog.empty();
  // A full window counts as writable once the stream has ended, so that a waiting sender wakes up
  // and learns of it.
  const bool writable =
      !is_stream() || (life_.state == SocketState::kConnected && (SendRoom() > 0 || life_.end));
  // A slot may have destroyed the socket, so a false returns before another member is read.
  if (readable && !Emit(&life_.read_armed, SignalReadEvent)) return;
  if (writable && !Emit(&life_.write_armed, SignalWriteEvent)) return;
  // With bytes and an end both here, this turn signals the read. Reading them all schedules a
  // second turn, which finds nothing readable and signals the close.
  if (!Emit(&life_.connect_armed, SignalConnectEvent)) return;
  // After a read the close takes a turn of its own, as on a real socket.
  if (life_.end && !readable && std::exchange(life_.close_armed, false)) {
    SignalCloseEvent(this, *life_.end);
  }
}

// False once a slot has closed, reopened or destroyed the socket.
bool VirtualSocket::Emit(bool* armed, base::Signal<base::AsyncSocket*>& signal) {
  const uint64_t id = life_.id;
  // Disarmed before the signal, so that a slot's Recv can arm it again. The signal's result is
  // tested first, as life_ may be gone with the socket.
  return !std::exchange(*armed, false) || (signal(this) && life_.id == id);
}

}  // namespace test
