#include "p2p/base/relay_port.h"

#include "base/deployment.h"
#include "tests/p2p/base/port_fixture.h"

namespace p2p {
namespace {

using test::Attr;
using test::FarEnd;
using test::Hex;
using test::IdOf;
using test::kId;
using test::Stun;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

constexpr char kUser[] = "UserUserUserUser";

class RelayPortTest : public test::PortFixture {
 protected:
  void Prepare(const std::vector<const FarEnd*>& servers) {
    for (const FarEnd* server : servers) port_->AddServerAddress(server->endpoint());
    port_->PrepareAddress();
    sim_.RunFor(0);
  }
  void Reply(FarEnd& server, const std::string& type, const std::string& attributes) {
    Deliver(server, Stun(type, IdOf(server.last()), cookie_ + attributes));
  }
  void Grant(FarEnd& server) { Reply(server, "0103", Hex("0001 0008 0001 1234 cb007101")); }

  // What reaches the server.
  std::string Send(const std::string& data, const base::SocketAddress& to,
                   PacketKind kind = PacketKind::kPayload) {
    EXPECT_EQ(port_->SendTo(data, to, kind), static_cast<int>(data.size()));
    sim_.RunFor(0);
    return server_.last();
  }
  std::string SendRequest(const std::string& sent, const std::string& attributes) const {
    return Stun("0004", IdOf(sent), credentials_ + attributes);
  }
  std::string Indication(const std::string& data) const {
    return Stun("0115", kId, cookie_ + Hex("0012 0008 0001 2000 0a000002") + Attr("0013", data));
  }

  // Leaves a readable connection to the peer.
  void AllocateAndMeetPeer() {
    Prepare({&server_});
    Grant(server_);
    ConnectTo(*port_, CandidateAt(peer_));
    Deliver(server_, Indication(PingFor(kUser)));
  }
  void Lock() {
    Send("first", peer_);
    Reply(server_, "0104", lock_);
  }

  const std::string cookie_ = Attr("000f", "KEKS");
  const std::string credentials_ = cookie_ + Attr("0006", kUser);
  const std::string lock_ = Hex("8001 0004 00000001");
  const base::SocketAddress peer_{"10.0.0.2", 0x2000};
  const std::string to_peer_ = Hex("0011 0008 0001 2000 0a000002");
  FarEnd server_{"203.0.113.1", 1000};
  std::unique_ptr<RelayPort> port_ = MakePort<RelayPort>(kUser, "password", "KEKS");
};

TEST_F(RelayPortTest, AllocatesAnAddressAndRenewsItEveryTenMinutes) {
  Prepare({&server_});
  EXPECT_EQ(server_.last(), Stun("0003", IdOf(server_.last()), credentials_));
  EXPECT_EQ(port_->SendTo("early", peer_, PacketKind::kStun), -1);
  EXPECT_EQ(port_->GetError(), 10035);

  Grant(server_);
  sim_.RunFor(600'000);
  Grant(server_);
  EXPECT_THAT(server_.times, ElementsAre(0, 600'000));
  EXPECT_EQ(ready_, 1);
  ASSERT_EQ(port_->candidates().size(), 1u);
  const Candidate& candidate = port_->candidates()[0];
  EXPECT_EQ(candidate.type + ' ' + candidate.address.ToString() + ' ' + candidate.password,
            "relay 203.0.113.1:4660 password");
  EXPECT_THAT(Statistics(), HasSubstr("<msgSeq><msgSeq>RELAY_ALLOC_REQUEST</msgSeq>"
                                      "<allocResponse>Allocate response OK</allocResponse>"));
  EXPECT_EQ(MakePort<RelayPort>(kUser, "", "")->magic_cookie(), base::kRelayCookie);
}

TEST_F(RelayPortTest, RecordsWhyAnAllocationFailed) {
  const struct {
    const char* type;
    std::string attributes;
    const char* event;
  } cases[] = {
      {"0103", "", "Allocate response missing mapped address"},
      {"0103", Hex("0001 0008 0002 1234 cb007101"), "Mapped address has bad family"},
      {"0113", "", "Bad allocate response error code"},
      {"0113", Attr("0009", Hex("000001f4") + "FULL"),
       "Allocate error response: code=500 reason='FULL'"},
  };
  for (const auto& [type, attributes, event] : cases) {
    port_ = MakePort<RelayPort>(kUser, "", "KEKS");
    Prepare({&server_});
    Reply(server_, type, attributes);
    EXPECT_THAT(Statistics(), HasSubstr("<allocErrorResponse>" + std::string(event) + "<"));
    server_.packets.clear();
    sim_.RunFor(600'000);
    EXPECT_EQ(server_.packets.size(), 1u);
  }
  EXPECT_EQ(ready_, 0);
}

TEST_F(RelayPortTest, TriesARefusedRefreshAgainAndGivesUpOnlyWithTheServer) {
  AllocateAndMeetPeer();
  Connection* connection = port_->GetConnection(peer_);
  int changes = 0;
  connection->SignalStateChange.Connect(this, [&](Connection*) { ++changes; });
  server_.times.clear();
  sim_.RunFor(600'000);
  Reply(server_, "0113", Attr("0009", Hex("000001f4") + "BUSY"));
  for (int refresh = 0; refresh < 3; ++refresh) {
    sim_.RunFor(600'000);
    Grant(server_);
  }
  EXPECT_THAT(server_.times, ElementsAre(600'000, 1'200'000, 1'800'000, 2'400'000));
  EXPECT_EQ(port_->candidates().size(), 1u);
  EXPECT_EQ(port_->SendTo("still", peer_, PacketKind::kStun), 5);
  EXPECT_EQ(changes, 0);
  sim_.RunFor(0);
  server_.times.clear();

  // A silent server, with no other in the list, has taken the address with it.
  sim_.RunFor(600'000 + 3200);
  EXPECT_EQ(server_.times.size(), 5u);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(connection->write_state(), WriteState::kTimedOut);
  EXPECT_FALSE(connection->connected());
}

TEST_F(RelayPortTest, MovesDownItsListOfServers) {
  FarEnd last("203.0.113.1", 443, Protocol::kSslTcp);
  port_->AddServerAddress(server_.endpoint());
  port_->AddServerAddress({{"no.such.name", 80}, Protocol::kTcp});
  port_->AddServerAddress({{"203.0.113.1", 80}, Protocol::kTcp});
  Prepare({&last});
  sim_.RunFor(3200);
  EXPECT_THAT(server_.times, ElementsAre(0, 200, 400, 800, 1600));
  EXPECT_THAT(last.times, ElementsAre(3200));
  EXPECT_THAT(Statistics(), HasSubstr("Allocate request timed out"));
  Grant(last);
  EXPECT_EQ(port_->candidates().at(0).protocol, "ssltcp");

  sim_.network().ResetStreams(network_.ip());
  sim_.RunFor(0);
  EXPECT_EQ(port_->SendTo("late", peer_, PacketKind::kPayload), -1);
  EXPECT_EQ(port_->GetError(), 10035);
}

TEST_F(RelayPortTest, TriesSslTcpFirstBehindAProxyThatMayBeHttps) {
  const auto proxy = sim_.network().CreateAsyncSocket(base::SocketType::kStream);
  proxy->Bind({"10.0.0.254", 3128});
  proxy->Listen(1);
  PortProxySettings::Set({"agent", {base::ProxyType::kUnknown, proxy->GetLocalAddress()}});
  const FarEnd ssl("203.0.113.1", 443, Protocol::kSslTcp);
  Prepare({&server_, &ssl});
  EXPECT_THAT(server_.packets, IsEmpty());

  const auto client = proxy->Accept(nullptr);
  ASSERT_TRUE(client);
  char request[1024] = {};
  client->Recv(request, sizeof(request) - 1);
  EXPECT_THAT(request, testing::StartsWith("CONNECT 203.0.113.1:443 "));
  EXPECT_THAT(request, HasSubstr("User-Agent: agent\r\n"));
}

TEST_F(RelayPortTest, WrapsPacketsUntilTheServerConfirmsTheLock) {
  AllocateAndMeetPeer();
  std::string sent = Send("ping", peer_, PacketKind::kStun);
  EXPECT_EQ(sent, SendRequest(sent, to_peer_ + Attr("0013", "ping")));
  Reply(server_, "0104", lock_);  // Unasked for.
  Deliver(server_, "bare too early");
  Deliver(server_, Indication("wrapped"));

  sent = Send("one", peer_);
  EXPECT_EQ(sent, SendRequest(sent, to_peer_ + lock_ + Attr("0013", "one")));
  Reply(server_, "0104", Hex("8001 0004 00000002"));
  EXPECT_NE(Send("two", peer_), "two");
  Reply(server_, "0104", lock_);
  EXPECT_EQ(Send("three", peer_), "three");
  Deliver(server_, "bare");
  Deliver(server_, Indication("wrapped again"));
  EXPECT_THAT(data_, ElementsAre("wrapped", "bare", "wrapped again"));
}

TEST_F(RelayPortTest, TakesDatagramsOnlyFromItsServer) {
  AllocateAndMeetPeer();
  Lock();
  FarEnd stranger("203.0.113.1", 1001);
  stranger.sender = server_.sender;
  Deliver(stranger, "bare");
  Deliver(stranger, Indication("wrapped"));
  Deliver(server_, "true");
  EXPECT_THAT(data_, ElementsAre("true"));
}

TEST_F(RelayPortTest, CarriesDataThatHoldsTheCookie) {
  AllocateAndMeetPeer();
  Lock();
  const std::string data = std::string(24, '\0') + "KEKS and more";
  const std::string sent = Send(data, peer_);
  EXPECT_EQ(sent, SendRequest(sent, to_peer_ + lock_ + Attr("0013", data)));
  Deliver(server_, data);
  EXPECT_THAT(data_, ElementsAre(data));
}

TEST_F(RelayPortTest, GivesASecondPeerAnEntryOfItsOwnWithTheSameOptions) {
  AllocateAndMeetPeer();
  Lock();
  const base::SocketAddress first_entry = server_.sender;
  EXPECT_EQ(port_->SetOption(base::SocketOption::kDontFragment, 1), 0);
  const base::SocketAddress other("10.0.0.3", 0x3000);
  const std::string to_other = Hex("0011 0008 0001 3000 0a000003");

  server_.packets.clear();
  const std::string allocate = Send("one", other);
  ASSERT_THAT(server_.packets,
              ElementsAre(SendRequest(server_.packets[0], to_other + Attr("0013", "one")),
                          Stun("0003", IdOf(allocate), credentials_)));
  Grant(server_);
  const std::string sent = Send("two", other);
  EXPECT_EQ(sent, SendRequest(sent, to_other + lock_ + Attr("0013", "two")));
  EXPECT_NE(server_.sender, first_entry);

  sim_.network().default_path().mtu = 576;
  EXPECT_EQ(port_->SendTo(std::string(1000, 'x'), other, PacketKind::kPayload), -1);
  EXPECT_EQ(port_->GetError(), 10040);
}

TEST_F(RelayPortTest, ConnectsNeitherToRelaysNorToStreamsThatDidNotCall) {
  using enum CandidateOrigin;
  EXPECT_FALSE(port_->CreateConnection(CandidateAt(peer_, "udp", "relay"), kThisPort));
  EXPECT_FALSE(port_->CreateConnection(CandidateAt(peer_, "tcp"), kSignaling));
  const Connection* connection = port_->CreateConnection(CandidateAt(peer_, "tcp"), kThisPort);
  ASSERT_TRUE(connection);
  EXPECT_EQ(connection->local_candidate().type, "") << "the port has no address yet";
}

}  // namespace
}  // namespace p2p
