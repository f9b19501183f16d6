#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "session/tunnel_session_client.h"
#include "tests/support/session_peer.h"

namespace p2p {
namespace {

class TunnelTest : public testing::Test, public base::HasSlots {
 protected:
  TunnelTest() {
    alice_.LinkWith(&bob_);
    bobs_.SignalIncomingTunnel.Connect(this, [this](TunnelSessionClient*, const xmpp::Jid& peer,
                                                    const std::string& text, Session* session) {
      EXPECT_EQ(peer, alice_.jid());
      offer_ = text;
      offered_ = session;
    });
  }

  bool AwaitOffer() {
    offered_ = nullptr;
    return simulation_.RunUntil([&] { return offered_ != nullptr; });
  }

  std::string Carry(base::StreamInterface& from, base::StreamInterface& to, std::string_view text) {
    simulation_.RunUntil([&] { return from.GetState() == base::StreamState::kOpen; });
    from.Write(text.data(), text.size(), nullptr, nullptr);
    char buffer[64];
    size_t count = 0;
    simulation_.RunUntil([&] {
      return to.Read(buffer, sizeof buffer, &count, nullptr) == base::StreamResult::kSuccess;
    });
    return {buffer, count};
  }

  test::Simulation simulation_;
  test::SessionPeer alice_{&simulation_, "alice@example.org/home", "10.0.0.1"};
  test::SessionPeer bob_{&simulation_, "bob@example.org/work", "10.0.0.2"};
  TunnelSessionClient alices_{alice_.jid(), alice_.manager()};
  TunnelSessionClient bobs_{bob_.jid(), bob_.manager()};
  std::string offer_;
  Session* offered_ = nullptr;
};

TEST_F(TunnelTest, CarriesBytesBothWaysUntilEitherSideTerminates) {
  TunnelSession* const tunnel = alices_.CreateTunnel(bob_.jid(), "a<b");
  const SessionID id = tunnel->session()->id();
  const auto near = tunnel->GetStream();
  ASSERT_TRUE(AwaitOffer());
  EXPECT_EQ(offer_, std::string("<description xmlns=\"") + NS_TUNNEL +
                        "\"><type>a&lt;b</type></description>");
  const auto far = bobs_.AcceptTunnel(offered_, "yes");
  EXPECT_EQ(bobs_.AcceptTunnel(offered_, "again"), nullptr);

  EXPECT_EQ(Carry(*near, *far, "ping"), "ping");
  alices_.DemandTransfer(id, 0);
  EXPECT_EQ(Carry(*far, *near, "pong"), "pong");

  bool closed = false;
  near->SignalEvent.Connect(this, [&](base::StreamInterface*, int events, int) {
    closed |= events & base::kStreamClose;
  });
  offered_->Terminate();
  EXPECT_TRUE(simulation_.RunUntil([&] { return closed; }));
  EXPECT_EQ(alice_.manager()->GetSession(id), nullptr);
  alices_.DemandTransfer(id, 0);
}

TEST_F(TunnelTest, XmlDescriptionTravelsAsItIsAndADeclinedTunnelEndsItsSession) {
  const std::string description =
      std::string("<description xmlns=\"") + NS_TUNNEL + "\"><type>v</type><x/></description>";
  auto near = alices_.CreateTunnelStream(bob_.jid(), description);
  ASSERT_TRUE(AwaitOffer());
  EXPECT_EQ(offer_, description);
  EXPECT_EQ(Carry(*bobs_.AcceptTunnel(offered_), *near, "echo").size(), 4u);

  near = alices_.CreateTunnelStream(bob_.jid(), description);
  ASSERT_TRUE(AwaitOffer());
  const SessionID id = offered_->id();
  bobs_.DeclineTunnel(offered_);
  EXPECT_TRUE(simulation_.RunUntil([&] { return !alice_.manager()->GetSession(id); }));
  EXPECT_EQ(alices_.CreateTunnel(xmpp::Jid("@"), description), nullptr);
}

// A request waits for the host with its description, and anyone may send one.
TEST_F(TunnelTest, ADescriptionTooLargeToKeepIsRefusedUnseen) {
  Session::Error error = Session::ERROR_NONE;
  for (const auto& [size, heard] : {std::pair(60'000, true), std::pair(70'000, false)}) {
    SCOPED_TRACE(size);
    offered_ = nullptr;
    TunnelSession* const tunnel = alices_.CreateTunnel(bob_.jid(), std::string(size, 'd'));
    tunnel->session()->ErrorChanged.Connect(this, [&](Session*, Session::Error e) { error = e; });
    simulation_.RunFor(1000);
    EXPECT_EQ(offered_ != nullptr, heard);
    EXPECT_EQ(error, heard ? Session::ERROR_NONE : Session::ERROR_RESPONSE);
  }
}

TEST_F(TunnelTest, AChannelThatClosesEndsTheSessionOnBothSides) {
  TunnelSession* const tunnel = alices_.CreateTunnel(bob_.jid(), "s");
  ASSERT_TRUE(AwaitOffer());
  EXPECT_FALSE(tunnel->HasSession(offered_));
  const SessionID id = offered_->id();
  tunnel->channel()->SignalChannelClosed(tunnel->channel());
  EXPECT_TRUE(simulation_.RunUntil([&] { return !bob_.manager()->GetSession(id); }));
  EXPECT_EQ(alice_.manager()->GetSession(id), nullptr);
}

}  // namespace
}  // namespace p2p
