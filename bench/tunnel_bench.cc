// A remote-desktop tunnel between two hosts of the lab, against the kernel's TCP on the same link.

#include <sys/socket.h>

#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bench/figures.h"
#include "tests/lab/desktop_side.h"
#include "tests/lab/peer_pair.h"
#include "tests/support/socket_traffic.h"

namespace {

using base::NativeSocket;

constexpr int kLinkKilobits = 100'000;
constexpr uint64_t kBulkSize = 30'000'000;
constexpr int kBulkRounds = 3;
constexpr size_t kEchoSize = 64;
constexpr int kEchoes = 500;
constexpr int kEchoRounds = 9;

// The two ends of one connection, both held by this process even when they belong to different
// hosts.
struct Connection {
  NativeSocket near;
  NativeSocket far;
};

NativeSocket OpenOn(const lab::Host& host) {
  const lab::Visit visit = host.Enter();
  NativeSocket socket;
  socket.Open(base::SocketType::kStream);
  return socket;
}

// Port 0 lets the kernel choose a free port, which LocalAddress then reports to the connecting
// side. The backlog completes the connection before Accept is called, so no second thread is
// needed.
Connection Connect(const lab::Host& from, const lab::Host& to) {
  NativeSocket listener = OpenOn(to);
  listener.Bind({&from == &to ? "127.0.0.1" : to.ip(), 0});
  listener.Listen(1);
  Connection connection = {.near = OpenOn(from)};
  base::SocketAddress caller;
  lab::CheckSystem(connection.near.Connect(listener.LocalAddress()).ok() &&
                       listener.Accept(&connection.far, &caller).ok(),
                   "connect");
  return connection;
}

// Each round receives exactly as much as it sends, which leaves the connection empty for the next
// round. The sender needs a thread of its own because the data does not fit into the socket
// buffers.
double TcpBulkSeconds(Connection& link) {
  std::thread sender([&] { test::SendPattern(link.near, kBulkSize); });
  const double seconds = bench::Seconds([&] { test::ReceivePattern(link.far, kBulkSize); });
  sender.join();
  return seconds;
}

// By the receiver's clock, which starts a little early.
double TunnelBulkSeconds(lab::PeerPair& pair) {
  const std::string size = std::to_string(kBulkSize);
  // The receiver is told first, so that it is ready when the data comes. The words are the bytes
  // to send and the bytes to expect.
  pair.bob.Do({"desktop-exchange", "0", size});
  pair.alice.Do({"desktop-exchange", size, "0"});
  const lab::Words result = pair.bob.Await({"desktop-exchanged"});
  if (result.at(1) != size) throw lab::Error("the tunnel lost bytes");
  pair.alice.Await({"desktop-exchanged"});
  return std::stod(result.at(2));
}

// An echo server on one host, reached from the other through a plain forwarder on each.
class ForwardedEcho {
 public:
  // Bytes go from client_.near through the link to server_.far, which is forwarded to itself and
  // so acts as the echo server. They return over the same three connections, which takes five
  // forwarding threads in all.
  ForwardedEcho(const lab::Host& from, const lab::Host& to)
      : client_(Connect(from, from)), link_(Connect(from, to)), server_(Connect(to, to)) {
    Forward(client_.far, link_.near);
    Forward(link_.far, server_.near);
    Forward(server_.far, server_.far);
    Forward(server_.near, link_.far);
    Forward(link_.near, client_.far);
  }

  // The end of the stream travels round the same way as the bytes.
  ~ForwardedEcho() {
    // Closing the sending side ends the first forwarder, which closes the next connection in turn,
    // and so on round the loop. Without this the joins below would wait for ever.
    shutdown(static_cast<int>(client_.near.handle()), SHUT_WR);
    for (std::thread& thread : threads_) thread.join();
  }

  double Microseconds() { return 1e6 * test::MedianRoundTrip(client_.near, kEchoSize, kEchoes); }

 private:
  void Forward(NativeSocket& from, NativeSocket& to) {
    // The thread refers to the caller's sockets and not to copies, so they must stay in place
    // until it is joined. The destructor joins before the members go.
    threads_.emplace_back([&] {
      test::Forward(from, to);
      shutdown(static_cast<int>(to.handle()), SHUT_WR);
    });
  }

  Connection client_;
  Connection link_;
  Connection server_;
  std::vector<std::thread> threads_;
};

double TunnelEchoMicroseconds(lab::Peer& peer) {
  const double median =
      std::stod(peer.Do({"desktop-ping", std::to_string(kEchoSize), std::to_string(kEchoes)}));
  // A median of zero is how the peer tells of a lost echo; as a figure it would pass for a perfect
  // one.
  if (median == 0) throw lab::Error("the tunnel lost an echo");
  return median;
}

}  // namespace

int main(int /*argc*/, char** argv) {
  lab::Enter(argv);
  lab::PeerPair pair(lab::Route::kDirect);
  pair.alice_host.Shape(kLinkKilobits);
  lab::DesktopSide server(pair.alice, "server");
  lab::DesktopSide viewer(pair.bob, "viewer");
  server.Connect(viewer);
  bench::Figures figures;

  Connection link = Connect(pair.alice_host, pair.bob_host);
  // These are times and not speeds, so TCP comes first to make a faster tunnel score higher: 2.4 s
  // against 2.7 s gives 0.89.
  const double speed = bench::MedianRatio(
      kBulkRounds, [&] { return TcpBulkSeconds(link); }, [&] { return TunnelBulkSeconds(pair); });
  figures.AtLeast("tunnel_vs_tcp_100m", speed, 0.85);

  // The client sits on the viewer's host and the echo on the server's, the same way round as the
  // ping through the tunnel.
  ForwardedEcho plain(pair.bob_host, pair.alice_host);
  pair.alice.Do({"desktop-echo"});
  const double delay = bench::MedianRatio(
      kEchoRounds, [&] { return TunnelEchoMicroseconds(pair.bob); },
      [&] { return plain.Microseconds(); });
  figures.AtMost("echo_vs_tcp_proxy", delay, 3);
  return figures.exit_status();
}
