/*
 * Opens IPv4 sockets that are closed on exec, and binds, connects or reads them for the lab.
 * Connecting and receiving go through one poll with a time limit, so a silent network gives a
 * negative answer, while a failed bind, listen, send or read goes to CheckSystem. Each socket
 * belongs to a Descriptor from the moment it is made.
 */
#include "tests/lab/sockets.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>

namespace lab {
namespace {

// No UDP datagram is longer, so none is cut short on receipt.
constexpr size_t kLargestDatagram = 65535;

// Filled in as an IPv4 address and handed to the socket calls as a general one, without casts.
union Address {
  Address() = default;
  explicit Address(const Endpoint& endpoint)
      : ipv4{AF_INET, htons(endpoint.port), {inet_addr(endpoint.ip.c_str())}} {}

  sockaddr_in ipv4;
  sockaddr any;
};

Descriptor NewSocket(int type) { return {socket(AF_INET, type | SOCK_CLOEXEC, 0), "socket"}; }

void Bind(const Descriptor& socket, const Endpoint& local) {
  const Address address(local);
  CheckSystem(bind(socket.get(), &address.any, sizeof address) == 0,
              "bind to port " + std::to_string(local.port));
}

// The events must match exactly. A refused connection reports an error along with POLLOUT, and so
// counts as a failure.
bool Await(const Descriptor& socket, short events, Duration limit) {
  pollfd request = {socket.get(), events, 0};
  return poll(&request, 1, static_cast<int>(limit.count())) == 1 && request.revents == events;
}

}  // namespace

Descriptor ListenTcp(const Endpoint& local) {
  Descriptor listener = NewSocket(SOCK_STREAM);
  const int on = 1;
  // Must precede the bind, which could otherwise fail while old connections on the port linger.
  setsockopt(listener.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  Bind(listener, local);
  CheckSystem(listen(listener.get(), SOMAXCONN) == 0, "listen");
  return listener;
}

bool CanConnect(const Endpoint& remote, Duration limit) {
  // Non-blocking, so that connect returns at once with EINPROGRESS and the limit applies to the
  // poll.
  const Descriptor socket = NewSocket(SOCK_STREAM | SOCK_NONBLOCK);
  const Address address(remote);
  if (connect(socket.get(), &address.any, sizeof address) == 0) return true;
  return errno == EINPROGRESS && Await(socket, POLLOUT, limit);
}

UdpSocket::UdpSocket(uint16_t port) : socket_(NewSocket(SOCK_DGRAM)) {
  Bind(socket_, {"0.0.0.0", port});
}

void UdpSocket::Send(const Endpoint& to, std::string_view bytes) const {
  const Address address(to);
  CheckSystem(
      sendto(socket_.get(), bytes.data(), bytes.size(), 0, &address.any, sizeof address) >= 0,
      "send to " + to.ip);
}

std::optional<UdpSocket::Datagram> UdpSocket::Receive(Duration limit) const {
  if (!Await(socket_, POLLIN, limit)) return std::nullopt;
  std::string bytes(kLargestDatagram, '\0');
  Address from;
  socklen_t size = sizeof from;
  const ssize_t count = recvfrom(socket_.get(), bytes.data(), bytes.size(), 0, &from.any, &size);
  CheckSystem(count >= 0, "receive");
  // An empty datagram gives a Datagram with no bytes, unlike a timeout, which gives nullopt.
  bytes.resize(count);
  return Datagram{{inet_ntoa(from.ipv4.sin_addr), ntohs(from.ipv4.sin_port)}, bytes};
}

}  // namespace lab
