#include "base/net/physical_socket_server.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "base/net/async_udp_socket.h"
#include "base/net/path_mtu.h"
#include "base/thread/clock.h"
#include "tests/base/net/socket_probe.h"

namespace base {
namespace {

// A lost wake-up shows as a test that never ends.
TEST(PhysicalSocketServerTest, NoWakeUpIsLost) {
  constexpr int kTurns = 2000;
  PhysicalSocketServer servers[2];
  std::atomic<int> turn = 0;
  const auto play = [&](int side) {
    for (int mine = side; mine < kTurns; mine += 2) {
      while (turn != mine) servers[side].Wait(kForever, /*process_io=*/mine % 3 != 0);
      ++turn;
      servers[1 - side].WakeUp();
    }
  };
  std::thread other(play, 1);
  play(0);
  other.join();
  EXPECT_EQ(turn, kTurns);
}

TEST(PhysicalSocketServerTest, SocketsAreServedThoughEveryWaitIsWokenBeforehand) {
  PhysicalSocketServer server;
  test::SocketProbe socket(server.CreateAsyncSocket(SocketType::kDatagram));
  while (socket.writes == 0) {
    server.WakeUp();
    ASSERT_TRUE(server.Wait(kForever, true));
  }
}

TEST(PhysicalSocketServerTest, AnotherThreadMaySendDatagrams) {
  constexpr int kDatagrams = 500;
  PhysicalSocketServer server;
  AsyncUDPSocket socket(server.CreateAsyncSocket(SocketType::kDatagram));
  ASSERT_EQ(socket.Bind({kLoopbackIP, 0}), 0);
  const SocketAddress address = socket.GetLocalAddress();
  std::atomic<int> received = 0;
  socket.SignalReadPacket.Connect(&socket, [&](auto...) {
    if (++received == kDatagrams) server.WakeUp();
  });
  std::thread sender([&] {
    for (int sent = 0; sent < kDatagrams; ++sent) {
      // Never so far ahead that the receive buffer overflows.
      while (sent - received > 32) std::this_thread::yield();
      EXPECT_EQ(socket.SendTo("x", 1, address), 1);
    }
  });
  server.Wait(kForever, true);
  sender.join();
  EXPECT_EQ(received, kDatagrams);
}

TEST(PhysicalSocketServerTest, BlockingSocketsAndReleasedHandlesCarryData) {
  auto server = std::make_unique<PhysicalSocketServer>();
  test::SocketProbe listener(server->CreateSocket(SocketType::kStream));
  ASSERT_EQ(listener->Bind({kLoopbackIP, 0}), 0);
  ASSERT_EQ(listener->Listen(1), 0);
  NativeHandle handle = kInvalidHandle;
  {
    NativeSocket native;
    ASSERT_TRUE(native.Open(SocketType::kStream).ok());
    ASSERT_TRUE(native.Connect(listener->GetLocalAddress()).ok());
    handle = native.Release();
  }
  test::SocketProbe wrapped(server->WrapSocket(NativeSocket(handle)));
  EXPECT_EQ(wrapped->GetRemoteAddress(), listener->GetLocalAddress());

  test::SocketProbe accepted(listener->Accept(nullptr));
  accepted.Send("hello");
  while (wrapped.reads == 0) ASSERT_TRUE(server->Wait(1, true));
  EXPECT_EQ(listener.reads, 0);
  // The sockets outlive their server.
  server.reset();
  EXPECT_EQ(wrapped.Receive(), "hello");
}

TEST(PathMtuTest, IsTheLargestPlateauThatFits) {
  using Probe = NativeSocket::Probe;
  const std::pair<int, int> kCases[] = {
      {70000, 65535}, {1500, 1492}, {1492, 1492}, {1491, 1006}, {295, 68}};
  for (const auto& path : kCases) {
    EXPECT_EQ(EstimatePathMTU(
                  [&](int size) { return size <= path.first ? Probe::kFits : Probe::kTooLarge; }),
              path.second);
  }
  EXPECT_FALSE(EstimatePathMTU([](int) { return Probe::kFailed; }));
}

}  // namespace
}  // namespace base
