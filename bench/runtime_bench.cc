// What the runtime adds to the system's own cost, and whether idle sockets or messages slow it
// down.

#include <sys/eventfd.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include "base/net/physical_socket_server.h"
#include "base/thread/thread.h"
#include "bench/figures.h"

namespace {

constexpr int kRounds = 21;
constexpr int kRoundTrips = 1000;
constexpr int kSocketEvents = 2000;
constexpr int kIdleSockets = 1000;
constexpr int kHandlerDeaths = 200'000;
constexpr int kWaitingMessages = 100'000;

double TimeSends() {
  base::Thread target;
  target.Start();
  base::MessageHandler handler;
  return bench::Seconds([&] {
    for (int i = 0; i < kRoundTrips; ++i) target.Send(&handler);
  });
}

double TimeEventfdPingPong() {
  const int ping = eventfd(0, 0);
  const int pong = eventfd(0, 0);
  std::thread echo([&] {
    eventfd_t value = 0;
    for (int i = 0; i < kRoundTrips; ++i) {
      eventfd_read(ping, &value);
      eventfd_write(pong, 1);
    }
  });
  const double seconds = bench::Seconds([&] {
    eventfd_t value = 0;
    for (int i = 0; i < kRoundTrips; ++i) {
      eventfd_write(ping, 1);
      eventfd_read(pong, &value);
    }
  });
  echo.join();
  close(ping);
  close(pong);
  return seconds;
}

// A socket that sends datagrams to itself, among others that hear nothing.
class BusySocket : public base::HasSlots {
 public:
  explicit BusySocket(int idle_sockets) : socket_(Open()), address_(socket_->GetLocalAddress()) {
    for (int i = 0; i < idle_sockets; ++i) idle_.push_back(Open());
    socket_->SignalReadEvent.Connect(this, [this](base::AsyncSocket* socket) {
      char byte = 0;
      if (socket->Recv(&byte, 1) == 1) server_.WakeUp();
    });
  }

  double TimeEvents() {
    return bench::Seconds([this] {
      for (int i = 0; i < kSocketEvents; ++i) {
        socket_->SendTo("x", 1, address_);
        server_.Wait(base::kForever, /*process_io=*/true);
      }
    });
  }

 private:
  std::unique_ptr<base::AsyncSocket> Open() {
    auto socket = server_.CreateAsyncSocket(base::SocketType::kDatagram);
    if (socket && socket->Bind({base::kLoopbackIP, 0}) == 0) return socket;
    std::fputs("cannot open enough sockets\n", stderr);
    std::exit(EXIT_FAILURE);
  }

  base::PhysicalSocketServer server_;
  const std::unique_ptr<base::AsyncSocket> socket_;
  const base::SocketAddress address_;
  std::vector<std::unique_ptr<base::AsyncSocket>> idle_;
};

double CrowdedToLoneSocket() {
  // The usual limit of 1024 descriptors leaves too little to spare.
  rlimit limit = {};
  getrlimit(RLIMIT_NOFILE, &limit);
  limit.rlim_cur = limit.rlim_max;
  setrlimit(RLIMIT_NOFILE, &limit);

  BusySocket crowded(kIdleSockets);
  BusySocket lone(0);
  return bench::MedianRatio(
      kRounds, [&] { return crowded.TimeEvents(); }, [&] { return lone.TimeEvents(); });
}

double TimeHandlerDeaths(int waiting_messages) {
  base::MessageQueue queue;
  base::MessageHandler other;
  for (int i = 0; i < waiting_messages; ++i) queue.Post(&other);
  return bench::Seconds([] {
    for (int i = 0; i < kHandlerDeaths; ++i) base::MessageHandler handler;
  });
}

}  // namespace

int main() {
  bench::Figures figures;
  figures.AtMost("send_vs_eventfd", bench::MedianRatio(kRounds, TimeSends, TimeEventfdPingPong), 2);
  figures.AtMost("wake_1000_vs_1_sockets", CrowdedToLoneSocket(), 2);
  figures.AtMost("handler_death_100k_vs_idle",
                 bench::MedianRatio(
                     kRounds, [] { return TimeHandlerDeaths(kWaitingMessages); },
                     [] { return TimeHandlerDeaths(0); }),
                 2);
  return figures.exit_status();
}
