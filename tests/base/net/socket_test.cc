// What users of sockets rely on. It runs on the system's sockets and on the in-memory ones, which
// keeps the two alike.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "base/net/physical_socket_server.h"
#include "tests/base/net/socket_probe.h"
#include "tests/support/virtual_socket_server.h"

namespace base {
namespace {

using test::SocketProbe;

class SocketTest : public testing::TestWithParam<std::string> {
 protected:
  SocketTest() {
    if (GetParam() == "Physical") {
      server_ = std::make_unique<PhysicalSocketServer>();
    } else {
      server_ = std::make_unique<test::VirtualSocketServer>(&clock_);
    }
  }

  std::unique_ptr<AsyncSocket> Open(SocketType type) { return server_->CreateAsyncSocket(type); }

  std::unique_ptr<AsyncSocket> Bound(SocketType type) {
    auto socket = Open(type);
    EXPECT_EQ(socket->Bind({kLoopbackIP, 0}), 0);
    return socket;
  }

  bool Await(const std::function<bool()>& done) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
      if (std::chrono::steady_clock::now() > limit) return false;
      server_->Wait(1, true);
    }
    return true;
  }

  // Gives an event that should not come its chance.
  void Settle() { server_->Wait(10, true); }

  void Connect() {
    SocketProbe listener(Bound(SocketType::kStream));
    ASSERT_EQ(listener->Listen(5), 0);
    client_.emplace(Open(SocketType::kStream));
    client()->Connect(listener->GetLocalAddress());
    ASSERT_TRUE(Await([&] { return listener.reads == 1 && client().connects == 1; }));
    accepted_.emplace(listener->Accept(nullptr));
    ASSERT_TRUE(Await([&] { return accepted().writes == 1; }));
  }

  SocketProbe& client() { return *client_; }
  SocketProbe& accepted() { return *accepted_; }

  test::FakeClock clock_;
  std::unique_ptr<SocketServer> server_;
  std::optional<SocketProbe> client_;
  std::optional<SocketProbe> accepted_;
};

INSTANTIATE_TEST_SUITE_P(, SocketTest, testing::Values("Physical", "Virtual"),
                         [](const auto& info) { return info.param; });

TEST_P(SocketTest, ConnectsAndAccepts) {
  SocketProbe listener(Bound(SocketType::kStream));
  const SocketAddress address = listener->GetLocalAddress();
  ASSERT_EQ(listener->Listen(5), 0);
  EXPECT_EQ(listener->GetState(), SocketState::kConnecting);
  EXPECT_EQ(listener->Accept(nullptr), nullptr);
  EXPECT_TRUE(listener->IsBlocking());

  SocketProbe caller(Open(SocketType::kStream));
  EXPECT_EQ(caller->Bind(address), -1);
  EXPECT_EQ(caller->GetError(), SocketError::kAddressInUse);
  Settle();
  EXPECT_EQ(caller.writes + caller.closes, 0);
  EXPECT_EQ(caller.Send("early"), -1);
  EXPECT_EQ(caller->GetError(), SocketError::kNotConnected);

  EXPECT_EQ(caller->Connect(address), -1);
  EXPECT_TRUE(caller->IsBlocking());
  EXPECT_EQ(caller->GetState(), SocketState::kConnecting);
  ASSERT_TRUE(Await([&] { return listener.reads == 1 && caller.connects == 1; }));
  EXPECT_EQ(caller->GetState(), SocketState::kConnected);
  EXPECT_EQ(caller->GetRemoteAddress(), address);
  EXPECT_EQ(caller.writes, 1);

  SocketAddress peer;
  const auto answered = listener->Accept(&peer);
  EXPECT_EQ(answered->GetState(), SocketState::kConnected);
  EXPECT_EQ(peer, caller->GetLocalAddress());
  EXPECT_EQ(answered->GetRemoteAddress(), peer);

  // A closed socket is opened anew, and the listener speaks up again.
  EXPECT_EQ(caller->Close(), 0);
  EXPECT_EQ(caller->GetState(), SocketState::kClosed);
  caller->Connect(address);
  EXPECT_TRUE(Await([&] { return listener.reads == 2 && caller.connects == 2; }));
}

TEST_P(SocketTest, ARefusedConnectIsOneCloseEvent) {
  const auto not_listening = Bound(SocketType::kStream);
  for (const bool reads_meanwhile : {false, true}) {
    SocketProbe caller(Open(SocketType::kStream));
    EXPECT_EQ(caller->Connect(not_listening->GetLocalAddress()), -1);
    EXPECT_TRUE(caller->IsBlocking());
    // On Linux this takes the error away from the poller.
    if (reads_meanwhile) caller.Receive();
    ASSERT_TRUE(Await([&] { return caller.closes > 0; }));
    Settle();
    EXPECT_EQ(caller.close_error, SocketError::kRefused);
    EXPECT_EQ(caller.reads + caller.writes + caller.connects + caller.closes, 1);
  }
}

TEST_P(SocketTest, NothingGoesToANameThatDoesNotResolve) {
  SocketProbe listener(Bound(SocketType::kStream));
  listener->Listen(5);
  // The NUL makes the name fail without a question to a name server.
  const SocketAddress unresolved(std::string("no\0name", 7), listener->GetLocalAddress().port());
  SocketProbe stream(Open(SocketType::kStream));
  EXPECT_EQ(stream->Connect(unresolved), -1);
  EXPECT_EQ(stream->GetError(), SocketError::kAddressNotAvailable);
  SocketProbe datagrams(Open(SocketType::kDatagram));
  EXPECT_EQ(datagrams.SendTo("secret", unresolved), -1);
  EXPECT_EQ(datagrams->GetError(), SocketError::kAddressNotAvailable);
  Settle();
  EXPECT_EQ(listener.reads, 0);
}

TEST_P(SocketTest, TheCloseWaitsUntilAllDataIsRead) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  client().Send("last words");
  client()->Close();
  ASSERT_TRUE(Await([&] { return accepted().reads == 1; }));
  Settle();
  EXPECT_EQ(accepted().reads, 1);

  EXPECT_EQ(accepted().Receive(5), "last ");
  ASSERT_TRUE(Await([&] { return accepted().reads == 2; }));
  Settle();
  EXPECT_EQ(accepted().closes, 0);

  EXPECT_EQ(accepted().Receive(), "words");
  ASSERT_TRUE(Await([&] { return accepted().closes > 0; }));
  EXPECT_EQ(accepted().close_error, 0);
  EXPECT_EQ(accepted().Receive(), "");
  EXPECT_EQ(accepted()->GetError(), SocketError::kReset);
  Settle();
  EXPECT_EQ(accepted().reads, 2);
  EXPECT_EQ(accepted().closes, 1);
}

TEST_P(SocketTest, AResetIsNeverTakenForAnOrderlyClose) {
  for (const bool learns_by_reading : {false, true}) {
    ASSERT_NO_FATAL_FAILURE(Connect());
    const SocketAddress peer = client()->GetRemoteAddress();
    client().Send("never read");
    ASSERT_TRUE(Await([&] { return accepted().reads == 1; }));
    accepted_.reset();
    if (learns_by_reading) client().Receive();
    ASSERT_TRUE(Await([&] { return client().closes == 1; }));
    EXPECT_EQ(client().close_error, SocketError::kReset);
    EXPECT_EQ(client()->GetRemoteAddress(), peer);
    // This would raise SIGPIPE.
    EXPECT_EQ(client().Send("more"), -1);
    EXPECT_EQ(client().Send("more"), -1);
  }
}

TEST_P(SocketTest, ABlockedSenderGoesOnWhenThePeerReads) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  std::string sent;
  while (true) {
    const std::string chunk(50'000, static_cast<char>(sent.size() % 251));
    const int count = client().Send(chunk);
    if (count < 0) break;
    sent.append(chunk, 0, count);
  }
  ASSERT_TRUE(client()->IsBlocking());

  std::string received = accepted().Receive();
  accepted()->SignalReadEvent.Connect(&accepted(),
                                      [&](AsyncSocket*) { received += accepted().Receive(); });
  ASSERT_TRUE(Await([&] { return client().writes > 1 && received.size() == sent.size(); }));
  EXPECT_TRUE(received == sent);
  Settle();
  EXPECT_EQ(client().writes, 2);
}

TEST_P(SocketTest, OddDatagramsDoNotDeafenASocket) {
  SocketProbe sender(Bound(SocketType::kDatagram));
  SocketProbe receiver(Bound(SocketType::kDatagram));
  EXPECT_EQ(sender.SendTo(std::string(65508, 'x'), receiver->GetLocalAddress()), -1);
  EXPECT_EQ(sender->GetError(), SocketError::kMessageTooLong);
  for (const char* data : {"too long", "", "fits"})
    sender.SendTo(data, receiver->GetLocalAddress());

  ASSERT_TRUE(Await([&] { return receiver.reads == 1; }));
  EXPECT_EQ(receiver.Receive(4), "");
  EXPECT_EQ(receiver->GetError(), SocketError::kMessageTooLong);
  ASSERT_TRUE(Await([&] { return receiver.reads == 2; }));
  EXPECT_EQ(receiver.Receive(4), "");
  ASSERT_TRUE(Await([&] { return receiver.reads == 3; }));
  SocketAddress from;
  EXPECT_EQ(receiver.Receive(4, &from), "fits");
  EXPECT_EQ(from, sender->GetLocalAddress());
  EXPECT_EQ(receiver.writes, 1);
}

TEST_P(SocketTest, ASlotMayDestroyEverySocketThatIsReady) {
  std::vector<std::unique_ptr<AsyncSocket>> sockets;
  HasSlots receiver;
  int events = 0;
  for (int i = 0; i < 3; ++i) {
    AsyncSocket& socket = *sockets.emplace_back(Bound(SocketType::kDatagram));
    socket.SendTo("x", 1, socket.GetLocalAddress());
    for (auto* signal : {&socket.SignalReadEvent, &socket.SignalWriteEvent}) {
      signal->Connect(&receiver, [&](AsyncSocket*) {
        ++events;
        sockets.clear();
      });
    }
  }
  ASSERT_TRUE(Await([&] { return events > 0; }));
  Settle();
  EXPECT_EQ(events, 1);
}

TEST_P(SocketTest, ASocketReopenedInItsSlotGetsNothingOfItsPast) {
  SocketProbe listener(Bound(SocketType::kStream));
  listener->Listen(5);
  SocketProbe caller(Open(SocketType::kStream));
  caller->Connect(listener->GetLocalAddress());
  const auto not_listening = Bound(SocketType::kStream);
  caller->SignalWriteEvent.Connect(&caller, [&](AsyncSocket*) {
    caller->Close();
    caller->Connect(not_listening->GetLocalAddress());
  });
  ASSERT_TRUE(Await([&] { return caller.closes > 0; }));
  EXPECT_EQ(caller.connects, 0);
  EXPECT_EQ(caller.close_error, SocketError::kRefused);
}

TEST_P(SocketTest, EventsWaitWhileIoIsNotProcessed) {
  SocketProbe socket(Bound(SocketType::kDatagram));
  socket.SendTo("x", socket->GetLocalAddress());
  EXPECT_TRUE(server_->Wait(10, false));
  EXPECT_EQ(socket.reads + socket.writes, 0);
  server_->WakeUp();
  EXPECT_TRUE(server_->Wait(kForever, false));
  EXPECT_TRUE(Await([&] { return socket.reads == 1; }));
}

TEST_P(SocketTest, OptionsAndMtu) {
  const auto socket = Bound(SocketType::kDatagram);
  for (const SocketOption option : {SocketOption::kDontFragment, SocketOption::kReuseAddress,
                                    SocketOption::kReceiveBufferSize}) {
    EXPECT_EQ(socket->SetOption(option, 8192), 0);
  }
  EXPECT_EQ(socket->SetOption(static_cast<SocketOption>(3), 1), -1);
  uint16_t mtu = 0;
  EXPECT_EQ(socket->EstimateMTU(&mtu), -1);
  EXPECT_EQ(socket->GetError(), SocketError::kNotConnected);
}

}  // namespace
}  // namespace base
