// Other tests trust the simulated paths to be as bad as they ask for.

#include "tests/support/simulation.h"

#include <gmock/gmock.h>

#include <algorithm>

#include "base/thread/timer.h"
#include "tests/base/net/socket_probe.h"

namespace test {
namespace {

using base::SocketError;
using base::SocketType;
using testing::ElementsAre;

const base::SocketAddress kLeft(0x0A000001, 1);
const base::SocketAddress kRight(0x0A000002, 2);

struct Arrivals {
  std::vector<int> numbers;
  std::vector<int> times;
};

// Sends numbered datagrams of 1000 bytes on the wire, all at once.
Arrivals SendBurst(const Path& path, int count, uint32_t seed = 1) {
  Simulation simulation(seed, /*start_tick=*/0xFFFFFFFF);
  simulation.network().path(kLeft.ip(), kRight.ip()) = path;
  SocketProbe left(simulation.network().host(kLeft.ip())->CreateAsyncSocket(SocketType::kDatagram));
  SocketProbe right(simulation.network().CreateAsyncSocket(SocketType::kDatagram));
  right->Bind(kRight);
  const uint32_t start = base::Time();
  Arrivals arrivals;
  right->SignalReadEvent.Connect(&right, [&](base::AsyncSocket*) {
    arrivals.numbers.push_back(std::stoi(right.Receive(1000)));
    arrivals.times.push_back(base::TimeDiff(base::Time(), start));
  });
  for (int number = 0; number < count; ++number) {
    std::string data = std::to_string(number);
    data.resize(1000 - VirtualNetwork::kHeaderSize, ' ');
    left.SendTo(data, kRight);
  }
  simulation.RunFor(10'000);
  return arrivals;
}

TEST(SimulationTest, PathsDelayQueueAndLose) {
  EXPECT_THAT(SendBurst({.delay_ms = 30, .mtu = 1000}, 2).times, ElementsAre(30, 30));
  EXPECT_THAT(SendBurst({.delay_ms = 5, .bytes_per_second = 100'000, .queue_bytes = 3000}, 9).times,
              ElementsAre(15, 25, 35));
  EXPECT_THAT(SendBurst({.duplication = 1}, 2).numbers, ElementsAre(0, 0, 1, 1));
  EXPECT_THAT(SendBurst({.mtu = 999}, 1).numbers, ElementsAre());
  EXPECT_THAT(SendBurst({.cut = true}, 1).numbers, ElementsAre());
}

TEST(SimulationTest, ChanceFollowsTheSeed) {
  const Path path = {.jitter_ms = 20, .loss = 0.25};
  const std::vector<int> numbers = SendBurst(path, 1000).numbers;
  EXPECT_NEAR(numbers.size(), 750, 50);
  EXPECT_FALSE(std::is_sorted(numbers.begin(), numbers.end()));
  EXPECT_EQ(numbers, SendBurst(path, 1000).numbers);
  EXPECT_NE(numbers, SendBurst(path, 1000, /*seed=*/2).numbers);
}

TEST(SimulationTest, StreamsStallOnACutPathAndConnectsTimeOut) {
  Simulation simulation;
  VirtualSocketServer& network = simulation.network();
  network.default_path().delay_ms = 10;
  network.AddName("right.example", kRight.ip());
  SocketProbe listener(network.CreateAsyncSocket(SocketType::kStream));
  listener->Bind(kRight);
  listener->Listen(1);
  SocketProbe left(network.host(kLeft.ip())->CreateAsyncSocket(SocketType::kStream));
  const uint32_t start = base::Time();
  left->Connect({"right.example", kRight.port()});
  ASSERT_TRUE(simulation.RunUntil([&] { return left.connects == 1; }));
  EXPECT_EQ(base::Time() - start, 20u);
  SocketProbe right(listener->Accept(nullptr));

  network.Cut(kLeft.ip(), kRight.ip());
  left.Send("held ");
  left.Send("back");
  left->Close();
  left->Connect(kRight);
  ASSERT_TRUE(simulation.RunUntil([&] { return left.closes == 1; }));
  EXPECT_EQ(left.close_error, SocketError::kTimedOut);
  EXPECT_EQ(right.reads + right.closes, 0);

  network.Restore(kLeft.ip(), kRight.ip());
  simulation.RunFor(1000);
  EXPECT_EQ(right.Receive(), "held back");
  EXPECT_TRUE(simulation.RunUntil([&] { return right.close_error == 0; }));
}

TEST(SimulationTest, TimeMovesExactlyAsFarAsAsked) {
  Simulation simulation;
  const uint32_t start = base::Time();
  int fired = 0;
  base::Timer timer(simulation.thread(), [&] { ++fired; });
  timer.Start(170'000);
  simulation.RunFor(169'000);
  EXPECT_FALSE(simulation.RunUntil([&] { return fired > 0; }, 999));
  simulation.RunFor(1);
  EXPECT_EQ(fired, 1);

  timer.Start(500);
  simulation.thread()->ProcessMessages(1000);
  EXPECT_EQ(fired, 2);
  EXPECT_EQ(base::Time() - start, 171'000u);
}

}  // namespace
}  // namespace test
