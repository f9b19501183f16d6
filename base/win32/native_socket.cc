#include "base/net/native_socket.h"

#include <algorithm>
#include <climits>

#include "base/win32/icmp_pinger.h"
#include "base/win32/winsock.h"

namespace base {
namespace {

using Result = NativeSocket::Result;

constexpr int kIpAndIcmpHeaderSize = 28;
constexpr uint32_t kProbeTimeoutMs = 1000;
constexpr uint8_t kProbeTimeToLive = 1;

SOCKET ToSocket(NativeHandle handle) { return static_cast<SOCKET>(handle); }

Result ToResult(int value) {
  return value == SOCKET_ERROR ? Result{-1, WSAGetLastError()} : Result{value};
}

int ToLength(size_t size) { return static_cast<int>(std::min<size_t>(size, INT_MAX)); }

// An address in the form that Winsock takes and fills.
struct Record : sockaddr_in {
  Record() : sockaddr_in{} {}
  explicit Record(const SocketAddress& address) { address.ToSockAddr(this); }

  sockaddr* get() { return reinterpret_cast<sockaddr*>(this); }
  SocketAddress address() const {
    SocketAddress result;
    result.FromSockAddr(*this);
    return result;
  }

  int size = sizeof(sockaddr_in);
};

}  // namespace

void SocketAddress::ToSockAddr(sockaddr_in* record) const {
  *record = {.sin_family = AF_INET, .sin_port = htons(port_)};
  record->sin_addr.s_addr = htonl(ip_);
}

void SocketAddress::FromSockAddr(const sockaddr_in& record) {
  SetIP(ntohl(record.sin_addr.s_addr));
  SetPort(ntohs(record.sin_port));
}

Result NativeSocket::Open(SocketType type) {
  if (const int error = win32::WinsockStartup()) return {-1, error};
  const int kind = type == SocketType::kStream ? SOCK_STREAM : SOCK_DGRAM;
  handle_ = static_cast<NativeHandle>(
      WSASocketW(AF_INET, kind, 0, nullptr, 0, WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT));
  return ToResult(valid() ? 0 : SOCKET_ERROR);
}

Result NativeSocket::Close() {
  return valid() ? ToResult(closesocket(ToSocket(Release()))) : Result{};
}

Result NativeSocket::SetNonBlocking() {
  u_long on = 1;
  return ToResult(ioctlsocket(ToSocket(handle_), FIONBIO, &on));
}

Result NativeSocket::SetOption(SocketOption option, int value) {
  const auto set = [this](int level, int name, int setting) {
    const auto* const bytes = reinterpret_cast<const char*>(&setting);
    return ToResult(setsockopt(ToSocket(handle_), level, name, bytes, sizeof(setting)));
  };
  switch (option) {
    case SocketOption::kDontFragment:
      return set(IPPROTO_IP, IP_DONTFRAGMENT, value != 0);
    case SocketOption::kReuseAddress:
      return set(SOL_SOCKET, SO_REUSEADDR, value != 0);
    case SocketOption::kReceiveBufferSize:
      return set(SOL_SOCKET, SO_RCVBUF, value);
  }
  return {-1, SocketError::kUnknownOption};
}

Result NativeSocket::Bind(const SocketAddress& address) {
  Record record(address);
  return ToResult(bind(ToSocket(handle_), record.get(), record.size));
}

Result NativeSocket::Connect(const SocketAddress& address) {
  Record record(address);
  return ToResult(connect(ToSocket(handle_), record.get(), record.size));
}

Result NativeSocket::Listen(int backlog) { return ToResult(listen(ToSocket(handle_), backlog)); }

Result NativeSocket::Accept(NativeSocket* accepted, SocketAddress* peer) {
  Record record;
  const SOCKET socket = accept(ToSocket(handle_), record.get(), &record.size);
  if (socket == INVALID_SOCKET) return ToResult(SOCKET_ERROR);
  SetHandleInformation(reinterpret_cast<HANDLE>(socket), HANDLE_FLAG_INHERIT, 0);
  // It has taken over the listener's event and its mode, which are not meant for it.
  WSAEventSelect(socket, nullptr, 0);
  u_long off = 0;
  ioctlsocket(socket, FIONBIO, &off);
  *accepted = NativeSocket(static_cast<NativeHandle>(socket));
  *peer = record.address();
  return {};
}

Result NativeSocket::Send(const void* data, size_t size, const SocketAddress* address) {
  const auto* const bytes = static_cast<const char*>(data);
  if (!address) return ToResult(send(ToSocket(handle_), bytes, ToLength(size), 0));
  Record record(*address);
  return ToResult(sendto(ToSocket(handle_), bytes, ToLength(size), 0, record.get(), record.size));
}

Result NativeSocket::Receive(void* buffer, size_t size, SocketAddress* sender) {
  auto* const room = static_cast<char*>(buffer);
  if (!sender) return ToResult(recv(ToSocket(handle_), room, ToLength(size), 0));
  Record record;
  const Result result =
      ToResult(recvfrom(ToSocket(handle_), room, ToLength(size), 0, record.get(), &record.size));
  if (result.ok()) sender->FromSockAddr(record);
  return result;
}

bool NativeSocket::HasData() const { return win32::HasUnreadBytes(ToSocket(handle_)); }

SocketAddress NativeSocket::LocalAddress() const {
  Record record;
  getsockname(ToSocket(handle_), record.get(), &record.size);
  return record.address();
}

SocketAddress NativeSocket::RemoteAddress() const {
  Record record;
  getpeername(ToSocket(handle_), record.get(), &record.size);
  return record.address();
}

NativeSocket::Probe NativeSocket::ProbePath(int packet_size) const {
  const IcmpPinger::Result result =
      IcmpPinger().Ping(RemoteAddress().ip(), packet_size - kIpAndIcmpHeaderSize, kProbeTimeoutMs,
                        kProbeTimeToLive, /*allow_fragments=*/false);
  if (result == IcmpPinger::Result::kFailed) return Probe::kFailed;
  // Silence counts as well: nobody has complained of the size.
  return result == IcmpPinger::Result::kTooLarge ? Probe::kTooLarge : Probe::kFits;
}

}  // namespace base
