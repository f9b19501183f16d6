#include <gmock/gmock.h>

#include "base/net/async_tcp_socket.h"
#include "base/net/async_udp_socket.h"
#include "tests/base/net/socket_probe.h"
#include "tests/support/simulation.h"

namespace base {
namespace {

using namespace std::string_literals;
using testing::ElementsAre;
using testing::IsEmpty;

const SocketAddress kPeer(0x0A000002, 4000);

class PacketSocketTest : public testing::Test, public HasSlots {
 protected:
  void Watch(AsyncPacketSocket* socket) {
    socket->SignalReadPacket.Connect(
        this, [this](const char* data, size_t size, const SocketAddress& from, AsyncPacketSocket*) {
          EXPECT_EQ(from, kPeer);
          packets_.emplace_back(data, size);
        });
    socket->SignalClose.Connect(
        this, [this](AsyncPacketSocket*, int error) { closes_.push_back(error); });
  }

  void ConnectTcp() {
    const auto listener = Open(SocketType::kStream);
    listener->Bind(kPeer);
    listener->Listen(1);
    auto stream = Open(SocketType::kStream);
    stream_ = stream.get();
    tcp_ = std::make_unique<AsyncTCPSocket>(std::move(stream));
    Watch(tcp_.get());
    tcp_->SignalConnect.Connect(this, [this](AsyncPacketSocket*) { connected_ = true; });
    tcp_->Connect(kPeer);
    EXPECT_TRUE(simulation_.RunUntil([this] { return connected_; }));
    peer_.emplace(listener->Accept(nullptr));
  }

  std::unique_ptr<AsyncSocket> Open(SocketType type) {
    return simulation_.network().CreateAsyncSocket(type);
  }

  void PeerSends(const std::string& bytes) {
    peer_->Send(bytes);
    simulation_.RunFor(0);
  }

  std::string PeerReadsAll() {
    std::string all;
    while (true) {
      simulation_.RunFor(0);
      const std::string part = peer_->Receive();
      if (part.empty()) return all;
      all += part;
    }
  }

  test::Simulation simulation_;
  std::unique_ptr<AsyncTCPSocket> tcp_;
  AsyncSocket* stream_ = nullptr;
  std::optional<test::SocketProbe> peer_;
  bool connected_ = false;
  std::vector<std::string> packets_;
  std::vector<int> closes_;
};

TEST_F(PacketSocketTest, TcpFindsPacketsHoweverTheStreamIsCut) {
  ConnectTcp();
  PeerSends("\0\1a\0\0\0\2bc\0"s);
  EXPECT_THAT(packets_, ElementsAre("a", "", "bc"));
  packets_.clear();
  PeerSends("\3d");
  PeerSends("e");
  EXPECT_THAT(packets_, IsEmpty());
  const std::string largest(65535, 'x');
  PeerSends("f\xFF\xFF");
  PeerSends(largest);
  EXPECT_TRUE(packets_ == std::vector<std::string>({"def", largest}));
}

TEST_F(PacketSocketTest, TcpFramesWhatItSendsAndRefusesWhatItCannot) {
  ConnectTcp();
  const std::string large(65539, 'x');
  EXPECT_EQ(tcp_->Send(large.data(), 65536), -1);
  EXPECT_EQ(tcp_->GetError(), SocketError::kMessageTooLong);
  EXPECT_EQ(tcp_->SendTo("a", 1, {kPeer.ip(), 1}), -1);
  EXPECT_EQ(tcp_->GetError(), SocketError::kNotConnected);
  EXPECT_EQ(tcp_->SendRaw(large.data(), large.size()), -1);
  EXPECT_EQ(tcp_->GetError(), SocketError::kMessageTooLong);

  EXPECT_EQ(tcp_->SendTo("ab", 2, kPeer), 2);
  EXPECT_EQ(tcp_->SendRaw("raw", 3), 3);
  EXPECT_EQ(tcp_->Send(large.data(), 65535), 65535);
  EXPECT_TRUE(PeerReadsAll() == "\0\2abraw\xFF\xFF"s + large.substr(0, 65535));
}

TEST_F(PacketSocketTest, TcpFinishesAHalfSentPacketAndDropsOthersWhole) {
  simulation_.network().set_stream_window(4);
  ConnectTcp();
  EXPECT_EQ(tcp_->Send("long packet", 11), 11);
  EXPECT_EQ(tcp_->Send("dropped", 7), 7);
  EXPECT_EQ(PeerReadsAll(), "\0\13long packet"s);

  EXPECT_EQ(tcp_->Send("xy", 2), 2);
  EXPECT_EQ(tcp_->Send("refused", 7), -1);
  EXPECT_TRUE(tcp_->IsBlocking());
  EXPECT_EQ(PeerReadsAll(), "\0\2xy"s);
}

TEST_F(PacketSocketTest, TcpReportsTheEndOnceAfterTheLastPacket) {
  ConnectTcp();
  peer_->Send("\0\1a"s);
  peer_.reset();
  simulation_.RunFor(0);
  stream_->SignalReadEvent(stream_);
  EXPECT_THAT(packets_, ElementsAre("a"));
  EXPECT_THAT(closes_, ElementsAre(0));
}

TEST_F(PacketSocketTest, AFailedTcpReceiveIsTheEnd) {
  ConnectTcp();
  stream_->SignalReadEvent(stream_);
  EXPECT_THAT(closes_, IsEmpty());
  simulation_.network().ResetStreams(kPeer.ip());
  stream_->SignalReadEvent(stream_);
  EXPECT_THAT(closes_, ElementsAre(SocketError::kReset));
  simulation_.RunFor(0);
  EXPECT_EQ(closes_.size(), 1u);
}

TEST_F(PacketSocketTest, ASlotMayDestroyTheTcpSocketBetweenPackets) {
  ConnectTcp();
  tcp_->SignalReadPacket.Connect(this, [this](auto...) { tcp_.reset(); });
  PeerSends("\0\1a\0\1b"s);
  EXPECT_THAT(packets_, ElementsAre("a"));
}

TEST_F(PacketSocketTest, UdpDeliversEachDatagramEvenAnEmptyOne) {
  AsyncUDPSocket sender(Open(SocketType::kDatagram));
  AsyncUDPSocket receiver(Open(SocketType::kDatagram));
  const SocketAddress address(0x0A000001, 1);
  sender.Bind(kPeer);
  receiver.Bind(address);
  Watch(&receiver);
  const std::vector<std::string> sent = {"one", "", std::string(65507, 'x')};
  for (const std::string& packet : sent) sender.SendTo(packet.data(), packet.size(), address);
  simulation_.RunFor(0);
  EXPECT_TRUE(packets_ == sent);
}

}  // namespace
}  // namespace base
