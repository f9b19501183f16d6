// A stranger opens many connections to a TCP candidate and then says nothing, through real sockets.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "base/net/network.h"
#include "base/net/socket_address.h"
#include "base/thread/thread.h"
#include "p2p/base/tcp_port.h"
#include "tests/lab/descriptor.h"
#include "tests/lab/lab.h"

namespace {

constexpr size_t kCallers = 1'500;
constexpr size_t kFewDescriptors = 36;
constexpr size_t kMemorySlack = 10 << 20;

size_t OpenDescriptors() {
  const std::filesystem::directory_iterator entries("/proc/self/fd");
  return std::distance(begin(entries), end(entries));
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// A sanitizer keeps what was freed for a while, so here the heap in use stands for the memory.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
size_t MemoryInUse() { return __sanitizer_get_current_allocated_bytes(); }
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
    lab::CheckSystem(poll(waiting.data(), waiting.size(), -1) > 0, "poll");
    for (const pollfd& each : waiting) {
      int error = 0;
      socklen_t size = sizeof error;
      if (each.revents == 0) continue;
      getsockopt(each.fd, SOL_SOCKET, SO_ERROR, &error, &size);
      lab::CheckSystem(error == 0, "connecting");
    }
    std::erase_if(waiting, [](const pollfd& each) { return each.revents != 0; });
  }
  return callers;
}

TEST(TcpListenerTest, SilentCallersHoldNeitherDescriptorsNorMemoryForLong) {
  rlimit limit = {};
  lab::CheckSystem(getrlimit(RLIMIT_NOFILE, &limit) == 0, "getrlimit");
  limit.rlim_cur = limit.rlim_max;
  lab::CheckSystem(setrlimit(RLIMIT_NOFILE, &limit) == 0, "setrlimit");
  ASSERT_GE(limit.rlim_cur, 3 * kCallers);

  base::Network network("lab", base::SocketAddress::StringToIP(lab::kServerIp));
  base::Thread worker;
  worker.Start();
  std::unique_ptr<p2p::TCPPort> port;
  base::SocketAddress address;
  worker.Invoke([&] {
    port = std::make_unique<p2p::TCPPort>(&worker, nullptr, &network,
                                          base::SocketAddress(network.ip(), 0));
    port->PrepareAddress();
    address = port->candidates().at(0).address;
  });
  const size_t descriptors = OpenDescriptors();
  const size_t memory = MemoryInUse();

  const std::vector<lab::Descriptor> callers = CallMany(address, kCallers);
  const auto held = [&] {
    return OpenDescriptors() - std::min(OpenDescriptors(), descriptors + kCallers);
  };
  lab::WaitFor([&] { return held() == 0; }, std::chrono::seconds(10));
  EXPECT_LE(held(), kFewDescriptors);
  EXPECT_LE(MemoryInUse(), memory + kMemorySlack) << (MemoryInUse() - memory) / 1024 << " KiB more";

  worker.Invoke([&] { port.reset(); });
  worker.Stop();
}

}  // namespace
