// A stranger opens many connections to a TCP candidate and then says nothing, through real sockets,
// while the peer's own connection waits among them.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "base/net/network.h"
#include "base/net/socket_address.h"
#include "base/thread/thread.h"
#include "p2p/base/stun_message.h"
#include "p2p/base/tcp_port.h"
#include "tests/lab/descriptor.h"
#include "tests/lab/heap.h"
#include "tests/lab/lab.h"

namespace {

constexpr size_t kCallers = 1'500;
constexpr size_t kFewDescriptors = 36;
// Spread over the 1,500 callers, 10 MiB allows about 6,990 bytes for each.
constexpr size_t kMemorySlack = 10 << 20;

// The iterator's own descriptor is listed too, but it is in each count alike, so comparisons
// between two counts still hold.
size_t OpenDescriptors() {
  const std::filesystem::directory_iterator entries("/proc/self/fd");
  return std::distance(begin(entries), end(entries));
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// A sanitizer keeps what was freed for a while, so here the heap in use stands for the memory.
size_t MemoryInUse() { return static_cast<size_t>(lab::HeapInUse()); }
#else
size_t MemoryInUse() {
  std::ifstream statm("/proc/self/statm");
  size_t size = 0;
  size_t resident = 0;
  statm >> size >> resident;
  return resident * sysconf(_SC_PAGESIZE);
}
#endif

// They all call at once, as a stranger would, and only then wait for the answers.
std::vector<lab::Descriptor> CallMany(const base::SocketAddress& address, size_t count) {
  sockaddr_in to = {.sin_family = AF_INET, .sin_port = htons(address.port())};
  to.sin_addr.s_addr = htonl(address.ip());
  std::vector<lab::Descriptor> callers;
  std::vector<pollfd> waiting;
  for (size_t index = 0; index < count; ++index) {
    callers.emplace_back(socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0), "socket");
    const int called = connect(callers.back().get(), reinterpret_cast<sockaddr*>(&to), sizeof to);
    lab::CheckSystem(called == 0 || errno == EINPROGRESS, "connect");
    waiting.push_back({.fd = callers.back().get(), .events = POLLOUT});
  }
  while (!waiting.empty()) {
    // There is no time limit here. A socket becomes writable when the kernel has made its
    // connection, even if the port has not accepted it yet, and a refused one wakes the poll as
    // well.
    lab::CheckSystem(poll(waiting.data(), waiting.size(), -1) > 0, "poll");
    for (const pollfd& each : waiting) {
      int error = 0;
      socklen_t size = sizeof error;
      if (each.revents == 0) continue;
      // Writability does not tell success from failure, so the outcome is read from SO_ERROR.
      getsockopt(each.fd, SOL_SOCKET, SO_ERROR, &error, &size);
      lab::CheckSystem(error == 0, "connecting");
    }
    // Each poll reports at least one socket, so the list shrinks in every round.
    std::erase_if(waiting, [](const pollfd& each) { return each.revents != 0; });
  }
  return callers;
}

lab::Descriptor Connect(const base::SocketAddress& address) {
  sockaddr_in to = {.sin_family = AF_INET, .sin_port = htons(address.port())};
  to.sin_addr.s_addr = htonl(address.ip());
  lab::Descriptor caller(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0), "socket");
  lab::CheckSystem(connect(caller.get(), reinterpret_cast<sockaddr*>(&to), sizeof to) == 0,
                   "connect");
  return caller;
}

// A binding request for the port, framed as the TCP candidate takes its packets.
std::string CheckFor(const p2p::Port& port) {
  p2p::StunMessage request(p2p::StunMessageType::kBindingRequest, "0123456789abcdef");
  // The user name joins the port's fragment and the peer's, in that order; the second half is what
  // CreateConnection is given later in the test.
  request.AddBytes(p2p::StunAttributeType::kUsername,
                   port.username_fragment() + "PeerPeerPeerPeer");
  const std::string message = request.Serialize();
  // The length goes first in two bytes, high byte first: 300 is 0x012C and becomes the bytes 1 and
  // 44.
  return std::string{static_cast<char>(message.size() >> 8), static_cast<char>(message.size())} +
         message;
}

// The kernel chose the peer's port number when it connected, so it must be asked; this is the
// address by which the port knows the peer.
base::SocketAddress LocalAddressOf(const lab::Descriptor& socket) {
  sockaddr_in local = {};
  socklen_t size = sizeof local;
  lab::CheckSystem(getsockname(socket.get(), reinterpret_cast<sockaddr*>(&local), &size) == 0,
                   "getsockname");
  return {ntohl(local.sin_addr.s_addr), ntohs(local.sin_port)};
}

// Reads what the port sends to the peer, waiting at most `ms`.
std::string ReceiveWithin(const lab::Descriptor& socket, int ms) {
  pollfd readable = {.fd = socket.get(), .events = POLLIN};
  if (poll(&readable, 1, ms) != 1) return "";
  char bytes[64];
  const ssize_t got = recv(socket.get(), bytes, sizeof bytes, MSG_DONTWAIT);
  return got > 0 ? std::string(bytes, got) : "";
}

TEST(TcpListenerTest, SilentCallersHoldNeitherDescriptorsNorMemoryForLong) {
  rlimit limit = {};
  lab::CheckSystem(getrlimit(RLIMIT_NOFILE, &limit) == 0, "getrlimit");
  limit.rlim_cur = limit.rlim_max;
  lab::CheckSystem(setrlimit(RLIMIT_NOFILE, &limit) == 0, "setrlimit");
  // The caller ends and the port's accepted ends live in one process, so up to 3,000 descriptors
  // may be open at once, besides the rest.
  ASSERT_GE(limit.rlim_cur, 3 * kCallers);

  base::Network network("lab", base::SocketAddress::StringToIP(lab::kServerIp));
  base::Thread worker;
  worker.Start();
  base::HasSlots slots;
  std::unique_ptr<p2p::TCPPort> port;
  base::SocketAddress address;
  worker.Invoke([&] {
    // Port number 0 lets the system choose a free one, which the first candidate then tells.
    port = std::make_unique<p2p::TCPPort>(&worker, nullptr, &network,
                                          base::SocketAddress(network.ip(), 0));
    port->PrepareAddress();
    address = port->candidates().at(0).address;
  });
  // The peer calls first, with its check, and its socket waits for the connection.
  std::atomic<bool> checked = false;
  // Connected before the peer calls, so that its check cannot arrive unheard. The flag is atomic
  // because the worker sets it and the test's thread reads it.
  worker.Invoke(
      [&] { port->SignalUnknownAddress.Connect(&slots, [&](auto&&...) { checked = true; }); });
  const lab::Descriptor peer = Connect(address);
  const std::string check = CheckFor(*port);
  lab::CheckSystem(send(peer.get(), check.data(), check.size(), 0) == ssize_t(check.size()),
                   "send");
  ASSERT_TRUE(lab::WaitFor([&] { return checked.load(); }, std::chrono::seconds(10)));

  // Measured once the peer's check has arrived, so both ends of its connection belong to the
  // baseline.
  const size_t descriptors = OpenDescriptors();
  const size_t memory = MemoryInUse();

  const std::vector<lab::Descriptor> callers = CallMany(address, kCallers);
  // What is open beyond the baseline and the callers' own ends: with 20 open before, 1,550 open
  // now mean 30 held.
  const auto held = [&] {
    return OpenDescriptors() - std::min(OpenDescriptors(), descriptors + kCallers);
  };
  lab::WaitFor([&] { return held() == 0; }, std::chrono::seconds(10));
  EXPECT_LE(held(), kFewDescriptors);
  EXPECT_LE(MemoryInUse(), memory + kMemorySlack) << (MemoryInUse() - memory) / 1024 << " KiB more";

  int sent = 0;
  worker.Invoke([&] {
    const base::SocketAddress from = LocalAddressOf(peer);
    // The data can only reach the peer if the port kept its early connection through the crowd and
    // now uses it for this candidate.
    port->CreateConnection({.protocol = "tcp", .address = from, .username = "PeerPeerPeerPeer"},
                           p2p::CandidateOrigin::kThisPort);
    sent = port->SendTo("data", from, p2p::PacketKind::kPayload);
  });
  EXPECT_EQ(sent, 4);
  // The length is given because the string begins with a null byte: two bytes of length, then four
  // of data.
  EXPECT_EQ(ReceiveWithin(peer, 10'000), std::string("\0\4data", 6));

  worker.Invoke([&] { port.reset(); });
  worker.Stop();
}

}  // namespace
