// The loopback side of a pipe, on real sockets.

#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "base/thread/thread.h"
#include "services/desktop/loopback_pair.h"
#include "services/desktop/pipe_pump.h"
#include "tests/support/byte_pattern.h"
#include "tests/support/captured_log.h"
#include "tests/support/fake_clock.h"
#include "tests/support/scripted_stream.h"
#include "tests/support/socket_traffic.h"

namespace services {
namespace {

// More than the system buffers.
constexpr size_t kMuch = 16 << 20;

std::string Pattern(size_t size) {
  std::string bytes;
  while (bytes.size() < size) bytes += test::BytePattern(bytes.size(), size - bytes.size());
  return bytes;
}

class PipeTest : public testing::Test, public base::HasSlots {
 protected:
  PipeTest() {
    pair_.SignalAccepted.Connect(this, [this](auto& end) { pump_.SetSocket(std::move(end)); });
    pump_.SignalEnded.Connect(this, [this] { ended_ = true; });
    auto stream = std::make_unique<test::ScriptedStream>();
    tunnel_ = stream.get();
    pump_.SetStream(std::move(stream));
    EXPECT_TRUE(pair_.Listen(*thread_.socketserver()));
  }

  // The clock stands still, so whatever moves is moved by events and not by the retries.
  void RunUntil(const std::function<bool()>& done) {
    while (!done()) {
      thread_.socketserver()->Wait(0, /*process_io=*/true);
      for (base::Message message; thread_.Get(&message, 0);) thread_.Dispatch(message);
    }
  }
  void Connect() {
    ASSERT_TRUE(pair_.Connect());
    RunUntil([&] { return pump_.has_socket(); });
  }

  test::CapturedLog log_;
  test::FakeClock clock_;
  base::AutoThread thread_;
  LoopbackPair pair_;
  PipePump pump_{&thread_};
  test::ScriptedStream* tunnel_;
  bool ended_ = false;
};

TEST_F(PipeTest, StrangerWhoConnectsFirstIsTurnedAway) {
  const base::SocketAddress address = pair_.address();
  base::NativeSocket stranger;
  stranger.Open(base::SocketType::kStream);
  ASSERT_TRUE(stranger.Connect(address).ok());
  stranger.Send("evil", 4);
  Connect();

  pair_.far_end().Send("good", 4);
  RunUntil([&] { return pump_.send_size() >= 4; });
  EXPECT_EQ(tunnel_->TakeWritten(), "good");
  char byte = 0;
  EXPECT_LE(stranger.Receive(&byte, 1).value, 0);

  base::NativeSocket latecomer;
  latecomer.Open(base::SocketType::kStream);
  EXPECT_FALSE(latecomer.Connect(address).ok());
}

TEST_F(PipeTest, AllThatWasWrittenBeforeTheCloseEntersASlowTunnel) {
  Connect();
  tunnel_->write_room = 0;
  std::thread companion([socket = std::move(pair_.far_end())]() mutable {
    test::SendPattern(socket, kMuch);
    socket.Close();
  });
  std::string written;
  RunUntil([&] {
    tunnel_->GiveRoom(50'000);
    written += tunnel_->TakeWritten();
    return written.size() == kMuch;
  });
  RunUntil([&] { return pump_.finished(); });
  companion.join();
  EXPECT_TRUE(ended_);
  EXPECT_TRUE(written == Pattern(kMuch));
}

TEST_F(PipeTest, AllThatTheTunnelBroughtReachesALateReader) {
  Connect();
  tunnel_->Deliver(Pattern(kMuch));
  ASSERT_FALSE(tunnel_->incoming.empty());

  uint64_t received = 0;
  std::thread companion([&] { received = test::ReceivePattern(pair_.far_end(), UINT64_MAX); });
  RunUntil([&] { return tunnel_->Deliver("") && tunnel_->incoming.empty(); });
  tunnel_->HangUp();
  RunUntil([&] { return pump_.finished(); });
  companion.join();
  EXPECT_EQ(received, kMuch);
  EXPECT_EQ(pump_.recv_size(), kMuch);
}

TEST_F(PipeTest, TunnelThatRefusesAWriteEndsThePipe) {
  Connect();
  tunnel_->write_room = 0;
  tunnel_->write_error = base::SocketError::kNotConnected;
  pair_.far_end().Send("x", 1);
  RunUntil([&] { return ended_; });
  EXPECT_EQ(pump_.send_size(), 0u);
}

TEST_F(PipeTest, PacketSocketOverDatagramsHoldsThemWhilePausedAndNamesTheSender) {
  MyPktSocket socket(thread_.socketserver()->CreateAsyncSocket(base::SocketType::kDatagram),
                     /*stream_mode=*/false);
  ASSERT_EQ(socket.Bind({base::kLoopbackIP, 0}), 0);
  std::string heard;
  socket.SignalReadPacket.Connect(this, [&](const char* data, size_t size, auto& sender, auto*) {
    heard = std::string(data, size) + " from " + sender.ToString();
  });
  socket.Pause();
  socket.SendTo("ping", 4, socket.GetLocalAddress());
  thread_.socketserver()->Wait(0, /*process_io=*/true);
  EXPECT_EQ(heard, "");
  socket.Resume();
  RunUntil([&] { return !heard.empty(); });
  EXPECT_EQ(heard, "ping from " + socket.GetLocalAddress().ToString());
}

}  // namespace
}  // namespace services
