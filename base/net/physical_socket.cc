#include "base/net/physical_socket.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "base/net/path_mtu.h"
#include "base/net/socket_dispatcher.h"

namespace base {
namespace {

constexpr SocketEvents kConnectionEvents = kReadEvent | kWriteEvent | kCloseEvent;

// Errors of the path or the peer, as opposed to those of one call.
constexpr int kConnectionErrors[] = {
    SocketError::kNetworkDown,     SocketError::kNetworkUnreachable,
    SocketError::kNetworkReset,    SocketError::kAborted,
    SocketError::kReset,           SocketError::kTimedOut,
    SocketError::kRefused,         SocketError::kHostDown,
    SocketError::kHostUnreachable,
};

bool IsConnectionError(int error) {
  return std::count(std::begin(kConnectionErrors), std::end(kConnectionErrors), error) != 0;
}

}  // namespace

PhysicalSocket::PhysicalSocket(std::shared_ptr<DispatcherSet> dispatchers)
    : dispatchers_(std::move(dispatchers)) {}

bool PhysicalSocket::Create(SocketType type) {
  Close();
  NativeSocket socket;
  if (Note(socket.Open(type)) < 0 || !Adopt(std::move(socket), type)) return false;
  if (!is_stream()) Arm(kReadEvent | kWriteEvent);
  return true;
}

bool PhysicalSocket::Attach(NativeSocket socket, const SocketAddress& peer) {
  Close();
  if (!Adopt(std::move(socket), SocketType::kStream)) return false;
  peer_ = peer;
  state_ = SocketState::kConnected;
  Arm(kConnectionEvents);
  return true;
}

bool PhysicalSocket::Adopt(NativeSocket socket, SocketType type) {
  native_ = std::move(socket);
  type_ = type;
  if (Register()) return true;
  native_.Close();
  return false;
}

SocketAddress PhysicalSocket::GetRemoteAddress() const {
  return state_ == SocketState::kConnected ? peer_ : SocketAddress();
}

int PhysicalSocket::Connect(const SocketAddress& address) {
  if (!native_.valid() && !Create(SocketType::kStream)) return -1;
  SocketAddress target = address;
  target.ResolveIP();
  // Linux would take the any-address for this machine.
  if (target.IsAny()) return Fail(SocketError::kAddressNotAvailable);

  const NativeSocket::Result result = native_.Connect(target);
  if (is_stream() && IsConnectionError(result.error) && DeferConnectFailure(result.error)) {
    state_ = SocketState::kConnecting;
    return Fail(SocketError::kWouldBlock);
  }
  if (!result.ok() && !IsBlockingError(result.error)) return Note(result);

  peer_ = SocketAddress(target.ip(), target.port());
  state_ = result.ok() ? SocketState::kConnected : SocketState::kConnecting;
  Note(result);
  if (!is_stream()) {
    Arm(kReadEvent | kWriteEvent);
  } else {
    Arm(result.ok() ? kConnectionEvents : kConnectionEvents | kConnectEvent);
  }
  return result.value;
}

int PhysicalSocket::SendTo(const void* data, size_t size, const SocketAddress& address) {
  if (is_stream()) return Transmit(data, size, nullptr);
  if (address.IsAny()) return Fail(SocketError::kAddressNotAvailable);
  return Transmit(data, size, &address);
}

int PhysicalSocket::Transmit(const void* data, size_t size, const SocketAddress* address) {
  if (is_stream() && native_.valid() && state_ == SocketState::kClosed) {
    return Fail(SocketError::kNotConnected);
  }
  const NativeSocket::Result result = native_.Send(data, size, address);
  if (IsBlockingError(result.error)) Arm(kWriteEvent);
  return NoteTransfer(result);
}

int PhysicalSocket::Recv(void* buffer, size_t size) {
  const int count = RecvFrom(buffer, size, nullptr);
  return count == 0 && size != 0 ? Fail(SocketError::kReset) : count;
}

int PhysicalSocket::RecvFrom(void* buffer, size_t size, SocketAddress* sender) {
  NativeSocket::Result result = native_.Receive(buffer, size, is_stream() ? nullptr : sender);
  last_receive_succeeded_ = result.ok();
  if (!is_stream()) {
    // An ICMP "port unreachable" for something sent earlier, which Winsock calls a reset.
    if (result.error == SocketError::kRefused) result.error = SocketError::kReset;
    // No single datagram, however odd, may leave the socket deaf.
    Arm(kReadEvent);
  } else if (result.ok() || IsBlockingError(result.error)) {
    if (sender && result.ok()) *sender = peer_;
    Arm(kReadEvent);
  }
  return NoteTransfer(result);
}

int PhysicalSocket::Listen(int backlog) {
  if (Note(native_.Listen(backlog)) < 0) return -1;
  state_ = SocketState::kConnecting;
  Arm(kReadEvent);
  return 0;
}

std::unique_ptr<AsyncSocket> PhysicalSocket::Accept(SocketAddress* peer) {
  NativeSocket accepted;
  SocketAddress address;
  const int result = Note(native_.Accept(&accepted, &address));
  if (state_ == SocketState::kConnecting) Arm(kReadEvent);
  if (result < 0) return nullptr;

  auto socket = std::make_unique<SocketDispatcher>(dispatchers_);
  if (!socket->Attach(std::move(accepted), address)) {
    SetError(socket->GetError());
    return nullptr;
  }
  if (peer) *peer = address;
  return socket;
}

int PhysicalSocket::Close() {
  if (!native_.valid()) return 0;
  state_ = SocketState::kClosed;
  stream_error_ = SocketError::kNone;
  return Note(native_.Close());
}

int PhysicalSocket::EstimateMTU(uint16_t* mtu) {
  if (GetRemoteAddress().IsAny()) return Fail(SocketError::kNotConnected);
  const auto estimate = EstimatePathMTU([this](int size) { return native_.ProbePath(size); });
  if (!estimate) return Fail(SocketError::kProbeFailed);
  *mtu = *estimate;
  return 0;
}

int PhysicalSocket::SetOption(SocketOption option, int value) {
  return native_.SetOption(option, value).value;
}

int PhysicalSocket::Note(NativeSocket::Result result) {
  SetError(result.error);
  return result.value;
}

int PhysicalSocket::NoteTransfer(NativeSocket::Result result) {
  if (is_stream() && stream_error_ == SocketError::kNone && IsConnectionError(result.error)) {
    stream_error_ = result.error;
  }
  return Note(result);
}

}  // namespace base
