// Where Linux by itself would behave otherwise than Winsock.

#include <fcntl.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "base/net/physical_socket_server.h"
#include "base/net/win_firewall.h"
#include "tests/base/net/socket_probe.h"

namespace base {
namespace {

using test::SocketProbe;

std::set<int> InheritableDescriptors() {
  std::set<int> descriptors;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    const int descriptor = std::stoi(entry.path().filename());
    if (!(fcntl(descriptor, F_GETFD) & FD_CLOEXEC)) descriptors.insert(descriptor);
  }
  return descriptors;
}

TEST(LinuxSocketTest, NoDescriptorIsInherited) {
  const std::set<int> before = InheritableDescriptors();
  PhysicalSocketServer server;
  const auto listener = server.CreateSocket(SocketType::kStream);
  listener->Bind({kLoopbackIP, 0});
  listener->Listen(1);
  const auto caller = server.CreateSocket(SocketType::kStream);
  ASSERT_EQ(caller->Connect(listener->GetLocalAddress()), 0);
  const auto accepted = listener->Accept(nullptr);
  EXPECT_EQ(InheritableDescriptors(), before);

  uint16_t mtu = 0;
  EXPECT_EQ(caller->EstimateMTU(&mtu), 0);
  EXPECT_EQ(mtu, 65535);
}

TEST(LinuxSocketTest, AConnectThatFailsAtOnceStillEndsInACloseEvent) {
  PhysicalSocketServer server;
  SocketProbe caller(server.CreateAsyncSocket(SocketType::kStream));
  // Loopback's broadcast address, which TCP turns down without sending anything.
  EXPECT_EQ(caller->Connect({"127.255.255.255", 9}), -1);
  EXPECT_TRUE(caller->IsBlocking());
  EXPECT_EQ(caller->GetState(), SocketState::kConnecting);
  server.Wait(0, true);
  EXPECT_EQ(caller.close_error, SocketError::kNetworkUnreachable);
  EXPECT_EQ(caller.reads + caller.writes + caller.connects + caller.closes, 1);
}

TEST(LinuxSocketTest, AnUnreachablePortIsAResetOnTheNextReceive) {
  PhysicalSocketServer server;
  SocketProbe socket(server.CreateAsyncSocket(SocketType::kDatagram));
  // It keeps the port from others, and takes datagrams from nobody but itself.
  const auto closed_port = server.CreateSocket(SocketType::kDatagram);
  closed_port->Bind({kLoopbackIP, 0});
  closed_port->Connect(closed_port->GetLocalAddress());

  ASSERT_EQ(socket->Connect(closed_port->GetLocalAddress()), 0);
  for (int attempt = 1; attempt <= 2; ++attempt) {
    socket.Send("x");
    while (socket.reads < attempt) server.Wait(1, true);
    socket.Receive();
    EXPECT_EQ(socket->GetError(), SocketError::kReset);
  }
  EXPECT_EQ(socket.closes, 0);
}

TEST(LinuxSocketTest, ThereIsNoWindowsFirewall) {
  EXPECT_FALSE(WinFirewall::Instance().Initialize());
}

}  // namespace
}  // namespace base
