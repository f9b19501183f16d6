// File transfer between two hosts of the shared library, each in a network namespace of its own,
// against what the kernel alone makes of the same cable. Speeds count from first byte to last.

#include <arpa/inet.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "bench/figures.h"
#include "tests/lab/items.h"
#include "tests/lab/peer_pair.h"

namespace {

namespace fs = std::filesystem;
using lab::kMebibyte;
using Clock = std::chrono::steady_clock;

constexpr int kRounds = 3;
constexpr int kShapedKilobits = 100'000;
// At 100,000 kilobits a second, or 12.5 MB, these 50.3 MB keep a run going for about four seconds.
constexpr uint64_t kShapedBytes = 48 * kMebibyte;
constexpr uint64_t kUnshapedBytes = 256 * kMebibyte;
// What the selective engine sends over Ethernet, and the buffer that it asks for.
constexpr size_t kDatagramBytes = 1400;
constexpr int kReceiveBufferBytes = 393'216;
constexpr size_t kStreamBlockBytes = 65'536;
// UDP has no end of stream, so a second of silence ends the receiving loop when datagrams were
// lost. That second stays out of the speed, because the clock stops at the last arrival.
constexpr timeval kLastDatagramWait = {.tv_sec = 1};

// The result is in bytes per second and only the printed line is scaled, by a decimal million:
// 50,331,648 bytes in 4 s print as 12.6 MB/s. The time must be above zero.
double Speed(const char* what, uint64_t bytes, Clock::duration time) {
  const double speed = static_cast<double>(bytes) / std::chrono::duration<double>(time).count();
  std::fprintf(stderr, "  %s: %.1f MB/s\n", what, speed / 1e6);
  return speed;
}

double FileSpeed(lab::PeerPair& pair, uint64_t size) {
  const fs::path folder = lab::NewFolder("files");
  const std::string key =
      pair.alice.Do({"send", pair.bob.jid(), lab::MakeFile(folder / "sent", size)});
  pair.bob.Await({"offer", key});
  pair.bob.Do({"accept", key, folder / "received"});
  const fs::path partial = pair.bob.Await({"started", key}).at(0);

  // The clock starts once bytes are on disk, which leaves the offer and its acceptance out of the
  // time. A partial file that is already gone means that the transfer has ended, so waiting for it
  // to grow would be in vain.
  lab::WaitFor([&] { return lab::TotalSize(partial) > 0 || !fs::exists(partial); });
  const Clock::time_point first = Clock::now();
  pair.bob.Await({"saved", key}, std::chrono::minutes(10));
  const Clock::time_point last = Clock::now();

  // Hashing both files comes after the second clock reading, so its cost does not slow the figure.
  if (lab::Hashes(folder / "received") != lab::Hashes(folder / "sent")) {
    throw lab::Error("the file arrived damaged");
  }
  fs::remove_all(folder);
  return Speed("file", size, last - first);
}

// A socket belongs to the network namespace in which it was created. The visit therefore has to
// last only for this call, and the descriptor can be used from outside afterwards.
lab::Descriptor OpenSocket(const lab::Host& host, int type) {
  const lab::Visit visit = host.Enter();
  return {socket(AF_INET, type | SOCK_CLOEXEC, 0), "socket"};
}

// One way, with blocking calls. Only what arrives counts.
double SocketSpeed(const lab::TwoHosts& hosts, int type, uint64_t size) {
  const bool tcp = type == SOCK_STREAM;
  const sockaddr_in address = {
      AF_INET, htons(lab::NewPort()), {inet_addr(hosts.bob_host.ip().c_str())}};
  const auto* const name = reinterpret_cast<const sockaddr*>(&address);
  const lab::Descriptor out = OpenSocket(hosts.alice_host, type);
  lab::Descriptor in = OpenSocket(hosts.bob_host, type);
  lab::CheckSystem(bind(in.get(), name, sizeof address) == 0, "bind");
  lab::CheckSystem(!tcp || listen(in.get(), 1) == 0, "listen");
  // For TCP the kernel completes the handshake from the listen backlog, so one thread can connect
  // first and accept later. For UDP this sends nothing and just fixes the address that the plain
  // send below goes to.
  lab::CheckSystem(connect(out.get(), name, sizeof address) == 0, "connect");
  if (tcp) {
    in = lab::Descriptor(accept(in.get(), nullptr, nullptr), "accept");
  } else {
    // Both options are set before the sender starts, so the first datagram already meets the
    // larger buffer.
    setsockopt(in.get(), SOL_SOCKET, SO_RCVBUF, &kReceiveBufferBytes, sizeof kReceiveBufferBytes);
    setsockopt(in.get(), SOL_SOCKET, SO_RCVTIMEO, &kLastDatagramWait, sizeof kLastDatagramWait);
  }

  const std::jthread sender([&] {
    const std::string block(tcp ? kStreamBlockBytes : kDatagramBytes, 'x');
    // The last block is sent whole, so the total is rounded up: 268,435,456 bytes go out as
    // 191,740 datagrams of 1400 bytes, which is 268,436,000. The result of send is ignored, since
    // the receiver does the counting.
    for (uint64_t sent = 0; sent < size; sent += block.size()) {
      send(out.get(), block.data(), block.size(), MSG_NOSIGNAL);
    }
  });
  std::string block(kStreamBlockBytes, '\0');
  uint64_t received = 0;
  Clock::time_point first, last;
  while (received < size) {
    const ssize_t count = recv(in.get(), block.data(), block.size(), 0);
    if (count <= 0) break;
    last = Clock::now();
    if (received == 0) first = last;
    received += count;
  }
  return Speed(tcp ? "TCP" : "UDP", received, last - first);
}

double SpeedRatio(lab::PeerPair& pair, int socket_type, uint64_t size) {
  return bench::MedianRatio(
      kRounds, [&] { return FileSpeed(pair, size); },
      [&] { return SocketSpeed(pair, socket_type, size); });
}

double PeakKibibytes(lab::Peer& peer) {
  const std::string status =
      lab::ReadFile("/proc/" + std::to_string(peer.process().id()) + "/status");
  constexpr std::string_view kLabel = "VmHWM:";
  return std::stod(status.substr(status.find(kLabel) + kLabel.size()));
}

// Of the side that grows more. The peers must be fresh, since a peak never falls.
double MemoryRatio(lab::PeerPair& pair) {
  // The small file has to go first and its peaks be read before the large one starts, as they are
  // the baseline. A sender that goes from 20,000 to 23,000 KiB gives 1.15.
  FileSpeed(pair, 10 * kMebibyte);
  const double sender = PeakKibibytes(pair.alice);
  const double receiver = PeakKibibytes(pair.bob);
  FileSpeed(pair, 1024 * kMebibyte);
  return std::max(PeakKibibytes(pair.alice) / sender, PeakKibibytes(pair.bob) / receiver);
}

}  // namespace

int main(int /*argc*/, char** argv) {
  lab::Enter(argv);
  lab::PeerPair pair(lab::Route::kDirect);
  bench::Figures figures;
  figures.AtMost("rss_1g_vs_10m", MemoryRatio(pair), 1.2);
  figures.AtLeast("file_vs_udp_unshaped", SpeedRatio(pair, SOCK_DGRAM, kUnshapedBytes), 0.33);
  // The limit stays on for the rest of the run, so the unshaped figure has to be taken before it.
  pair.bob_host.Shape(kShapedKilobits);
  figures.AtLeast("file_vs_tcp_100m", SpeedRatio(pair, SOCK_STREAM, kShapedBytes), 0.9);
  return figures.exit_status();
}
