/*
 * Carries out socket operations through Linux system calls, for IPv4 only, on the descriptor in
 * handle_. Addresses travel in a Record, the sockaddr_in that the kernel reads or fills, and
 * ToSockAddr and FromSockAddr change the byte order on the way. ToResult turns a return value and
 * errno into a Result with a Winsock number, and Uninterrupted repeats a call that a signal cut
 * short.
 */
#include "base/net/native_socket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "base/linux/winsock_error.h"

namespace base {
namespace {

using Result = NativeSocket::Result;

int Descriptor(NativeHandle handle) { return static_cast<int>(handle); }

// The system call must be the argument itself: errno holds its reason only until another call
// overwrites it.
Result ToResult(ssize_t value) {
  return value < 0 ? Result{-1, ToWinsockError(errno)} : Result{static_cast<int>(value)};
}

// The host's signal handlers may interrupt any call.
template <typename Call>
Result Uninterrupted(Call call) {
  while (true) {
    const Result result = ToResult(call());
    // Other errors, kWouldBlock among them, go straight back to the caller.
    if (result.error != SocketError::kInterrupted) return result;
  }
}

// An address in the form that the system calls take and fill.
struct Record {
  Record() = default;
  explicit Record(const SocketAddress& address) { address.ToSockAddr(&value); }

  sockaddr* get() { return reinterpret_cast<sockaddr*>(&value); }
  SocketAddress address() const {
    SocketAddress address;
    address.FromSockAddr(value);
    return address;
  }

  sockaddr_in value = {};
  // Room on the way in, actual length on the way out: accept4, getsockname and getpeername
  // overwrite it.
  socklen_t size = sizeof(value);
};

}  // namespace

void SocketAddress::ToSockAddr(sockaddr_in* record) const {
  *record = {};
  record->sin_family = AF_INET;
  record->sin_port = htons(port_);
  record->sin_addr.s_addr = htonl(ip_);
}

void SocketAddress::FromSockAddr(const sockaddr_in& record) {
  SetIP(ntohl(record.sin_addr.s_addr));
  SetPort(ntohs(record.sin_port));
}

Result NativeSocket::Open(SocketType type) {
  const int kind = type == SocketType::kStream ? SOCK_STREAM : SOCK_DGRAM;
  const Result result = ToResult(socket(AF_INET, kind | SOCK_CLOEXEC, 0));
  // A failed socket() leaves -1 here. On success the descriptor stays in handle_ and is not part
  // of the returned Result.
  handle_ = result.value;
  return result.ok() ? Result{} : result;
}

// Not repeated after EINTR: Linux has freed the descriptor by then, and a second close could hit a
// new file with the same number. Release empties the handle first, whatever close returns.
Result NativeSocket::Close() { return valid() ? ToResult(close(Descriptor(Release()))) : Result{}; }

Result NativeSocket::SetNonBlocking() {
  int on = 1;
  return ToResult(ioctl(Descriptor(handle_), FIONBIO, &on));
}

Result NativeSocket::SetOption(SocketOption option, int value) {
  const auto set = [this](int level, int name, int setting) {
    return ToResult(setsockopt(Descriptor(handle_), level, name, &setting, sizeof(setting)));
  };
  switch (option) {
    case SocketOption::kDontFragment:
      // With IP_PMTUDISC_DO the kernel refuses a datagram above the path MTU with EMSGSIZE, which
      // arrives as kMessageTooLong.
      return set(IPPROTO_IP, IP_MTU_DISCOVER, value ? IP_PMTUDISC_DO : IP_PMTUDISC_DONT);
    case SocketOption::kReuseAddress:
      return set(SOL_SOCKET, SO_REUSEADDR, value != 0);
    case SocketOption::kReceiveBufferSize:
      return set(SOL_SOCKET, SO_RCVBUF, value);
  }
  return {-1, SocketError::kUnknownOption};
}

Result NativeSocket::Bind(const SocketAddress& address) {
  Record record(address);
  return ToResult(bind(Descriptor(handle_), record.get(), record.size));
}

Result NativeSocket::Connect(const SocketAddress& address) {
  Record record(address);
  return Uninterrupted([&] { return connect(Descriptor(handle_), record.get(), record.size); });
}

Result NativeSocket::Listen(int backlog) { return ToResult(listen(Descriptor(handle_), backlog)); }

Result NativeSocket::Accept(NativeSocket* accepted, SocketAddress* peer) {
  Record record;
  // Linux does not hand O_NONBLOCK down to the accepted socket, so it has to be set there again if
  // wanted.
  const Result result = Uninterrupted(
      [&] { return accept4(Descriptor(handle_), record.get(), &record.size, SOCK_CLOEXEC); });
  if (!result.ok()) return result;
  *accepted = NativeSocket(result.value);
  *peer = record.address();
  return {};
}

Result NativeSocket::Send(const void* data, size_t size, const SocketAddress* address) {
  Record record = address ? Record(*address) : Record();
  return Uninterrupted([&] {
    // MSG_NOSIGNAL turns the SIGPIPE of a broken stream, which would end the process by default,
    // into EPIPE, reported as kReset. Without an address the data goes to the connected peer.
    return sendto(Descriptor(handle_), data, size, MSG_NOSIGNAL, address ? record.get() : nullptr,
                  address ? record.size : 0);
  });
}

Result NativeSocket::Receive(void* buffer, size_t size, SocketAddress* sender) {
  Record record;
  iovec room = {.iov_base = buffer, .iov_len = size};
  msghdr message = {
      .msg_name = record.get(), .msg_namelen = record.size, .msg_iov = &room, .msg_iovlen = 1};
  const Result result = Uninterrupted([&] { return recvmsg(Descriptor(handle_), &message, 0); });
  if (!result.ok()) return result;
  // A datagram larger than the buffer is cut and its tail is lost. With 1000 bytes of room for
  // 1200, recvmsg returns 1000 and sets this flag; the caller gets an error instead of a partial
  // message, and sender stays untouched.
  if (message.msg_flags & MSG_TRUNC) return {-1, SocketError::kMessageTooLong};
  if (sender) sender->FromSockAddr(record.value);
  return result;
}

bool NativeSocket::HasData() const {
  int count = 0;
  return ioctl(Descriptor(handle_), FIONREAD, &count) == 0 && count > 0;
}

SocketAddress NativeSocket::LocalAddress() const {
  Record record;
  // If the call fails, the record stays zeroed and the result is address 0 with port 0.
  getsockname(Descriptor(handle_), record.get(), &record.size);
  return record.address();
}

SocketAddress NativeSocket::RemoteAddress() const {
  Record record;
  getpeername(Descriptor(handle_), record.get(), &record.size);
  return record.address();
}

NativeSocket::Probe NativeSocket::ProbePath(int packet_size) const {
  int mtu = 0;
  socklen_t size = sizeof(mtu);
  // Nothing is sent: this reads the path MTU that the kernel knows at the moment, which it has
  // only for a connected socket. At an MTU of 1500, a packet_size of 1500 fits and 1501 is too
  // large.
  if (getsockopt(Descriptor(handle_), IPPROTO_IP, IP_MTU, &mtu, &size) != 0) return Probe::kFailed;
  return packet_size <= mtu ? Probe::kFits : Probe::kTooLarge;
}

}  // namespace base
