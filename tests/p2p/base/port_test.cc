/*
 * Plays the remote side of UDP, STUN and TCP ports by hand and checks the bytes they send, the
 * states of their connections and the statistics they leave. The fixtures prepare a port first,
 * since its candidate tells the far end where to send. A connection then gains its two directions
 * separately: a valid ping from the peer opens reading, and an answer to the port's own ping opens
 * writing. Time moves only when a test runs the simulation, so limits are checked to the
 * millisecond.
 */
#include "base/net/host.h"
#include "p2p/base/stun_port.h"
#include "p2p/base/tcp_port.h"
#include "tests/p2p/base/port_fixture.h"

namespace p2p {
namespace {

using test::Attr;
using test::FarEnd;
using test::Hex;
using test::IdOf;
using test::kId;
using test::kPeerName;
using test::Stun;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

class UdpPortTest : public test::PortFixture {
 protected:
  UdpPortTest() {
    port_->PrepareAddress();
    // The peer has received nothing yet, so it has to be told where the port is.
    peer_.sender = port_->candidates().at(0).address;
  }

  Connection* Connect() { return ConnectTo(*port_, CandidateAt(peer_.address())); }
  std::string PeerPing() const { return PingFor(port_->username_fragment()); }
  // Takes the whole user name attribute, or nothing, and expects it back ahead of the error. The
  // code is a plain number: 0x190 is 400.
  std::string Refusal(const std::string& username) const {
    return Stun("0111", kId, username + Attr("0009", Hex("00000190") + "BAD REQUEST"));
  }

  void Ping(Connection* connection, int then_wait_ms = 0) {
    connection->Ping(base::Time());
    sim_.RunFor(then_wait_ms);
  }
  void PingAndAnswer(Connection* connection, int rtt_ms) {
    Ping(connection, rtt_ms);
    Deliver(peer_, AnswerTo(peer_.last()));
  }
  // Three characters: C while connected, R while readable, then W for writable, w for still
  // connecting or - for timed out. A dash in the first two places means no. The state is updated
  // by hand, so that it reflects exactly this moment.
  std::string StateAfter(Connection* connection, int ms) {
    sim_.RunFor(ms);
    connection->UpdateState(base::Time());
    return connection->stat_fields().state;
  }

  FarEnd peer_{"10.0.0.2", 0x2000};
  std::unique_ptr<UDPPort> port_ = MakePort<UDPPort>();
};

TEST_F(UdpPortTest, ReportsValidChecksFromUnknownAddressesAndRefusesOthers) {
  std::vector<std::string> reported;
  port_->SignalUnknownAddress.Connect(
      this, [&](Port*, const auto& source, const StunMessage&, const std::string& name) {
        reported.push_back(source.ToString() + ' ' + name);
      });
  // None of these gets even a refusal: plain data, a ping with bytes behind its stated length, a
  // message of another type, and an answer to a ping that the port never sent.
  for (const std::string& ignored : {std::string("data"), PeerPing() + "rest", Stun("0003", kId),
                                     AnswerTo(PingFor(kPeerName, port_->username_fragment()))}) {
    Deliver(peer_, ignored);
  }
  EXPECT_THAT(peer_.packets, IsEmpty());

  // These are well-formed requests with a bad user name: none at all, one that is too short, and
  // the right two parts in the wrong order.
  for (const std::string& username : {std::string(), Attr("0006", "four"),
                                      Attr("0006", kPeerName + port_->username_fragment())}) {
    Deliver(peer_, Stun("0001", kId, username));
    EXPECT_EQ(peer_.last(), Refusal(username));
  }
  Deliver(peer_, PeerPing());
  EXPECT_THAT(reported, ElementsAre("10.0.0.2:8192 PeerPeerPeerPeer"));
}

TEST_F(UdpPortTest, TakesDataOnlyWhileThePeerPings) {
  Connection* connection = Connect();
  // The address and the port's part of the name are right; only the sender's part differs from
  // that of the remote candidate.
  const std::string impostor = PingFor(port_->username_fragment(), "EveEveEveEveEveE");
  Deliver(peer_, impostor);
  EXPECT_EQ(peer_.last(), Refusal(impostor.substr(20)));
  Deliver(peer_, "early");

  Deliver(peer_, PeerPing());
  // The answer tells the peer how it is seen from here: port 0x2000 or 8192 at 0a000002, which is
  // 10.0.0.2.
  EXPECT_EQ(peer_.last(), AnswerTo(PeerPing(), "0101", Hex("0001 0008 0001 2000 0a000002")));
  Deliver(peer_, "data");
  // The stated length does not cover the extra bytes, so this is no STUN message, and the
  // connection passes it on as data.
  Deliver(peer_, PeerPing() + "rest");

  EXPECT_EQ(StateAfter(connection, 1), "CRw");
  // The peer last pinged at 0. At 1 + 29,998 = 29,999 ms reading is still open; one more
  // millisecond makes 30 seconds and closes it.
  EXPECT_EQ(StateAfter(connection, 29'998), "CRw");
  EXPECT_EQ(StateAfter(connection, 1), "C-w");
  Deliver(peer_, "late");
  EXPECT_THAT(data_, ElementsAre("data", PeerPing() + "rest"));
  EXPECT_THAT(Statistics(), HasSubstr("dstAddr='10.0.0.2:8192' stat='C-w' rtt='0'><reason>no ping "
                                      "in 30s, read time out</reason>"));
}

TEST_F(UdpPortTest, SendsOnlyOnceItsPingIsAnswered) {
  Connection* connection = Connect();
  EXPECT_EQ(connection->Send("early"), -1);
  EXPECT_EQ(connection->GetError(), 10035);

  Ping(connection, 5001);
  // Seen from the port, the peer is the receiver, so the peer's part comes first.
  const std::string username = Attr("0006", kPeerName + port_->username_fragment());
  // The id is new for each ping and has to be taken from the packet itself.
  ASSERT_THAT(peer_.packets, ElementsAre(Stun("0001", IdOf(peer_.last()), username)));
  Deliver(peer_, AnswerTo(peer_.last()));
  Ping(connection);
  Deliver(peer_, Stun("0101", IdOf(peer_.last()),
                      Attr("0006", "EveEveEveEveEveE" + port_->username_fragment())));
  EXPECT_FALSE(connection->writable()) << "one answer came too late, the other from a stranger";

  PingAndAnswer(connection, 200);
  // A new sample weighs a quarter and the average starts at 0: (3 * 0 + 200) / 4 = 50, then (3 *
  // 50 + 200) / 4 = 87.5, cut to 87.
  EXPECT_EQ(connection->rtt(), 50u);
  PingAndAnswer(connection, 200);
  EXPECT_EQ(connection->rtt(), 87u);
  EXPECT_EQ(connection->Send("data"), 4);
  sim_.RunFor(0);
  EXPECT_EQ(peer_.last(), "data");

  sim_.network().default_path().mtu = 576;
  port_->SetOption(base::SocketOption::kDontFragment, 1);
  // The packet is larger than the path takes and must not be split, so sending fails at once.
  EXPECT_EQ(connection->Send(std::string(1000, 'x')), -1);
  EXPECT_EQ(connection->GetError(), 10040);

  port_->SendBindingRequest(connection->remote_candidate());
  sim_.RunFor(0);
  EXPECT_EQ(peer_.last(), Stun("0001", IdOf(peer_.last()), username));
}

TEST_F(UdpPortTest, UnansweredPingsWearAConnectionDownAndPacketsReviveIt) {
  Connection* connection = Connect();
  Deliver(peer_, PeerPing());
  PingAndAnswer(connection, 0);
  // The pings go out from 0 to 3000 ms, and the loop ends at 3500. The connection stays writable
  // up to 5000 ms after the first unanswered ping and is lost for writing at 5001. It counts as
  // timed out past 15 seconds: 5001 + 9999 = 15,000 is still w, 15,001 is not.
  for (int i = 0; i < 7; ++i) Ping(connection, 500);
  EXPECT_EQ(StateAfter(connection, 1500), "CRW");
  EXPECT_EQ(StateAfter(connection, 1), "CRw");
  EXPECT_EQ(StateAfter(connection, 9999), "CRw");
  EXPECT_EQ(StateAfter(connection, 1), "CR-");

  // Incoming data brings a timed-out connection back to connecting. After Prune neither data nor a
  // valid ping does so.
  Deliver(peer_, "data");
  EXPECT_EQ(connection->write_state(), WriteState::kConnecting);
  connection->Prune();
  Deliver(peer_, "data");
  Deliver(peer_, PeerPing());
  EXPECT_EQ(connection->write_state(), WriteState::kTimedOut);
}

TEST_F(UdpPortTest, TheFifthLostPingIsGivenTwoRoundTrips) {
  Connection* connection = Connect();
  // One sample of 1600 ms makes an average of 1600 / 4 = 400 ms, so two round trips are 800 ms.
  PingAndAnswer(connection, 1600);
  // Four lost pings over 8 seconds do not suffice: the time is long past, but the count is not
  // reached. The fifth starts the final wait, in which 800 ms still pass and 801 do not.
  for (int i = 0; i < 4; ++i) Ping(connection, 2000);
  EXPECT_EQ(StateAfter(connection, 0), "C-W");
  Ping(connection);
  EXPECT_EQ(StateAfter(connection, 800), "C-W");
  EXPECT_EQ(StateAfter(connection, 1), "C-w");
}

TEST_F(UdpPortTest, OnlySomeRefusalsEndAConnection) {
  Connection* connection = Connect();
  Deliver(peer_, PeerPing());
  // No code at all, then 401, 420, 430, 500 and 600. The check at the head of the loop judges the
  // code before it, so the first five leave the connection alone and 600 ends it.
  for (const std::string code : {"", "0191", "01a4", "01ae", "01f4", "0258"}) {
    EXPECT_EQ(connection->write_state(), WriteState::kConnecting) << "before " << code;
    Ping(connection);
    Deliver(peer_,
            AnswerTo(peer_.last(), "0111", code.empty() ? "" : Attr("0009", Hex("0000" + code))));
  }
  EXPECT_EQ(connection->write_state(), WriteState::kTimedOut);
}

TEST_F(UdpPortTest, ExpiresAfterThirtySecondsAndItsLastConnection) {
  std::string journal;
  auto idle = MakePort<UDPPort>();
  // Each slot keeps its own copy of the pointer to the owner, because the loop variable moves on.
  // On expiry the owner destroys the port.
  for (std::unique_ptr<UDPPort>* port : {&port_, &idle}) {
    (*port)->SignalExpired.Connect(this, [port](Port*) { port->reset(); });
    (*port)->SignalDestroyed.Connect(this, [&](Port*) { journal += "port "; });
    (*port)->Start();
  }
  Connection* connection = Connect();
  connection->SignalDestroyed.Connect(this, [&](Connection*) { journal += "connection "; });
  // A UDP port makes no connection to a TCP candidate.
  EXPECT_EQ(port_->CreateConnection(CandidateAt({1, 1}, "tcp"), CandidateOrigin::kSignaling),
            nullptr);

  sim_.RunFor(29'999);
  EXPECT_EQ(journal, "");
  sim_.RunFor(1);
  EXPECT_FALSE(idle);
  // Destruction is put off until the thread runs, which is why the journal is unchanged right
  // after the call. Then the connection goes, and the port, past its thirty seconds and now
  // without connections, follows at once.
  connection->Destroy();
  EXPECT_EQ(journal, "port ");
  sim_.RunFor(0);
  EXPECT_EQ(journal, "port connection port ");
  // The port is gone and cannot be asked for its address, but the peer still has it from the
  // constructor.
  EXPECT_THAT(Statistics(), HasSubstr("stat='C--' rtt='0' action='end'/><localCandidate "
                                      "portType='local' addr='" +
                                      peer_.sender.ToString()));
}

TEST_F(UdpPortTest, OffersNothingWhenItCannotBind) {
  // The listener of peer_ already occupies this address.
  UDPPort port(sim_.thread(), nullptr, &network_, peer_.address());
  port.SignalAddressError.Connect(this, [this](Port*) { ++errors_; });
  port.PrepareAddress();
  EXPECT_EQ(errors_, 1);
  EXPECT_THAT(port.candidates(), IsEmpty());
}

class StunPortTest : public test::PortFixture {
 protected:
  // Preparing sends the first request, and running the simulation takes it to the server, so that
  // Answer has an id to repeat.
  StunPortTest() {
    port_->PrepareAddress();
    sim_.RunFor(0);
  }
  void Answer(const std::string& type, const std::string& attributes) {
    Deliver(server_, Stun(type, IdOf(server_.last()), attributes));
  }

  const std::string mapped_ = Hex("0001 0008 0001 1234 c0000201");
  FarEnd server_{"203.0.113.1", 3478};
  std::unique_ptr<StunPort> port_ = MakePort<StunPort>(server_.address());
};

TEST_F(StunPortTest, OffersTheMappedAddressAndKeepsItAlive) {
  EXPECT_EQ(server_.last(), Stun("0001", IdOf(server_.last())));
  // The additional attribute behind the address does not spoil the answer.
  Answer("0101", mapped_ + Attr("8022", "a server's name"));
  ASSERT_EQ(ready_, 1);
  const Candidate candidate = port_->candidates().at(0);
  EXPECT_EQ(candidate.type + ' ' + candidate.protocol + ' ' + candidate.address.ToString(),
            "stun udp 192.0.2.1:4660");
  EXPECT_THAT(Statistics(),
              HasSubstr("<localCandidate portType='stun' addr='192.0.2.1:4660' preference='0.9' "
                        "username='" +
                        candidate.username +
                        "' protocol='udp' generation='0'>"
                        "<msgSeq><bindingRequest>STUN_BINDING_REQUEST</bindingRequest>"
                        "<bindingResponse>Binding response OK</bindingResponse></msgSeq>"));

  sim_.RunFor(10'000);
  // An address of family 0002 and then a refusal: together they count as one error, and neither
  // disturbs the rhythm of ten seconds. The good answer at 30,000 reports the port ready again
  // without adding its known address a second time.
  Answer("0101", Hex("0001 0008 0002 1234 c0000201"));
  sim_.RunFor(10'000);
  Answer("0111", "");
  EXPECT_EQ(errors_, 1);
  sim_.RunFor(10'000);
  Answer("0101", mapped_);
  EXPECT_THAT(server_.times, ElementsAre(0, 10'000, 20'000, 30'000));
  EXPECT_EQ(ready_, 2);
  EXPECT_EQ(port_->candidates().size(), 1u);
}

// Each keep-alive files its records under the session, which may last for days.
TEST_F(StunPortTest, ADayOfKeepAlivesLeavesTheSessionsRecordBounded) {
  const auto record = [this] { return p2pStatistics::Instance()->GetXml(session_id_); };
  Answer("0101", mapped_);
  const std::string first = record();
  std::string after_six_hours;
  // One answer every ten seconds makes 360 an hour and 8640 a day.
  for (int answer = 1; answer <= 24 * 360; ++answer) {
    sim_.RunFor(10'000);
    Answer("0101", mapped_);
    if (answer == 6 * 360) after_six_hours = record();
  }
  EXPECT_LT(record().size(), 1'000'000u);
  // Equal sizes after 6 and after 24 hours show that the record was already full by then, not
  // merely growing slowly.
  EXPECT_EQ(record().size(), after_six_hours.size());
  // The closing tag is cut off because later records stand before it. What was there after the
  // first answer must still lead the record, so the limit may not be kept by dropping the oldest
  // entries.
  EXPECT_THAT(record(), testing::StartsWith(first.substr(0, first.rfind("</connflow>"))));
}

TEST_F(StunPortTest, ADayOfKeepAlivesAddsNoCandidate) {
  Answer("0101", mapped_);
  const Candidate first = port_->candidates().at(0);
  for (int answer = 0; answer < 24 * 360; ++answer) {
    sim_.RunFor(10'000);
    Answer("0101", mapped_);
  }
  // The first request and one for each of the 8640 rounds, so keep-alives really went on.
  EXPECT_EQ(server_.packets.size(), 1 + 24 * 360u);
  ASSERT_EQ(port_->candidates().size(), 1u);
  EXPECT_TRUE(port_->candidates()[0].IsEquivalent(first));

  // A mapping that moves is news, once.
  for (int answer = 0; answer < 2; ++answer) {
    sim_.RunFor(10'000);
    // Port 0x1235 instead of 0x1234. The first such answer adds a candidate, the second finds it
    // there.
    Answer("0101", Hex("0001 0008 0001 1235 c0000201"));
  }
  EXPECT_EQ(port_->candidates().size(), 2u);
}

TEST_F(StunPortTest, NeverGivesUpOnASilentServer) {
  Answer("0101", mapped_);
  sim_.RunFor(10'000 + 47'550);
  EXPECT_EQ(errors_, 1);
  // The answered request, nine sendings of the keep-alive that gets no answer, and the first
  // sending of the next. That one leaves at 10,000 + 47,550 = 57,550 ms, the moment the silent one
  // is given up.
  EXPECT_EQ(server_.times.size(), 1 + 9 + 1u);
  EXPECT_EQ(server_.times.back(), 57'550);
}

TEST_F(StunPortTest, AsksASecondServerOnlyOnce) {
  FarEnd second("203.0.113.2", 3478);
  port_->PrepareSecondaryAddress(second.address());
  sim_.RunFor(0);
  Deliver(second, Stun("0101", IdOf(second.last()), mapped_));
  sim_.RunFor(60'000);
  // The first server never answers here, so the one report stems from the second.
  EXPECT_EQ(ready_, 1);
  EXPECT_EQ(second.packets.size(), 1u);
}

class TcpPortTest : public test::PortFixture {
 protected:
  TcpPortTest() { port_->PrepareAddress(); }

  // Counts in `closes` when the port closes the connection.
  std::unique_ptr<base::AsyncPacketSocket> Call(const Port& port, size_t* closes = nullptr) {
    auto socket = port.CreatePacketSocket(Protocol::kTcp);
    socket->SignalConnect.Connect(this, [this](base::AsyncPacketSocket*) { ++connects_; });
    if (closes) socket->SignalClose.Connect(this, [closes](auto*, int) { ++*closes; });
    socket->SignalReadPacket.Connect(
        this, [this](const char* data, size_t size, auto&&...) { answer_.assign(data, size); });
    socket->Connect(port.candidates().at(0).address);
    sim_.RunFor(0);
    return socket;
  }

  std::unique_ptr<TCPPort> port_ = MakePort<TCPPort>();
  int connects_ = 0;
  std::string answer_;
};

TEST_F(TcpPortTest, ReachesOnlyWhatCanBeCalled) {
  // Unlike port_, this one has a local port of its own choosing. It makes no calls to signalled
  // candidates and takes only connections that reached it.
  TCPPort fixed(sim_.thread(), nullptr, &network_, {network_.ip(), 5000});
  using enum CandidateOrigin;
  const struct {
    Port* port;
    const char* protocol;
    CandidateOrigin origin;
    bool connects;
  } cases[] = {
      {port_.get(), "tcp", kSignaling, true},  {port_.get(), "ssltcp", kSignaling, true},
      {port_.get(), "udp", kSignaling, false}, {port_.get(), "TCP", kSignaling, false},
      {port_.get(), "tcp", kOtherPort, false}, {port_.get(), "ssltcp", kThisPort, false},
      {&fixed, "tcp", kSignaling, false},      {&fixed, "tcp", kThisPort, true},
  };
  int number = 0;
  for (const auto& [port, protocol, origin, connects] : cases) {
    // The number doubles as the remote port, so no case meets a connection left by an earlier one.
    const Candidate remote = CandidateAt({"10.0.0.2", ++number}, protocol);
    EXPECT_EQ(port->CreateConnection(remote, origin) != nullptr, connects) << "case " << number;
  }
}

TEST_F(TcpPortTest, CallsThePeerAndNoticesTheClose) {
  for (const Protocol protocol : {Protocol::kTcp, Protocol::kSslTcp}) {
    auto peer = std::make_unique<FarEnd>("10.0.0.2", 0, protocol);
    Connection* connection =
        ConnectTo(*port_, CandidateAt(peer->address(), std::string(ProtoToString(protocol))));
    EXPECT_FALSE(connection->connected());
    sim_.RunFor(0);
    ASSERT_TRUE(connection->connected());
    // An open socket is not enough: until a ping is answered, the connection is not writable.
    EXPECT_EQ(connection->Send("early"), -1);

    connection->Ping(base::Time());
    sim_.RunFor(0);
    Deliver(*peer, AnswerTo(peer->last()));
    Deliver(*peer, PingFor(port_->username_fragment()));
    Deliver(*peer, "in");
    EXPECT_EQ(connection->Send("out"), 3);
    sim_.RunFor(0);
    EXPECT_EQ(peer->last(), "out");

    peer.reset();
    sim_.RunFor(0);
    // The close ends the connection and its writing, but the readable flag stays as the last ping
    // left it.
    EXPECT_EQ(connection->stat_fields().state, "-R-");
  }
  EXPECT_THAT(data_, ElementsAre("in", "in"));
  EXPECT_THAT(Statistics(), HasSubstr("<reason>tcp closed</reason>"));
}

TEST_F(TcpPortTest, AConnectionThatCannotBeOpenedGoesAway) {
  // Nobody listens at the first address, and the second name does not resolve. Both connections
  // remove themselves, so no pointer to them is kept.
  ConnectTo(*port_, CandidateAt({"10.0.0.2", 9}, "tcp"));
  ConnectTo(*port_, CandidateAt({"no.such.name", 9}, "tcp"));
  sim_.RunFor(1000);
  EXPECT_THAT(port_->connections(), IsEmpty());
}

TEST_F(TcpPortTest, AConnectionTakesOverTheAcceptedSocket) {
  // The connection is made while the check is being reported, and with kThisPort it uses the
  // socket that the check came in on instead of calling back.
  port_->SignalUnknownAddress.Connect(
      this, [&](Port* port, const auto& source, const StunMessage& request, const std::string&) {
        port->CreateConnection(CandidateAt(source, "tcp"), CandidateOrigin::kThisPort);
        port->SendBindingResponse(request, source);
      });
  const auto caller = Call(*port_);
  // Both pings use the same socket: a refusal must leave it open for the good one that follows.
  for (const auto& [fragment, answer] : {std::pair<std::string, std::string>(kPeerName, "0111"),
                                         {port_->username_fragment(), "0101"}}) {
    const std::string ping = PingFor(fragment);
    caller->Send(ping.data(), ping.size());
    sim_.RunFor(0);
    EXPECT_EQ(answer_.substr(0, 2), Hex(answer));
  }
  EXPECT_TRUE(port_->GetConnection(caller->GetLocalAddress())->readable());
  // No socket leads to this address, and the port does not open one to send.
  EXPECT_EQ(port_->SendTo("data", {"10.0.0.9", 9}, PacketKind::kPayload), -1);
}

TEST_F(TcpPortTest, FreesAnAcceptedSocketThatClosesUnused) {
  const size_t before = sim_.network().open_sockets();
  auto caller = Call(*port_);
  // One socket is the caller's, the other the one that the port accepted.
  EXPECT_EQ(sim_.network().open_sockets(), before + 2);
  caller.reset();
  sim_.RunFor(0);
  EXPECT_EQ(sim_.network().open_sockets(), before);
}

// Anyone may call the listening address and then say nothing, or nothing that this port knows.
TEST_F(TcpPortTest, StrangersWaitNeitherLongNorManyAtATime) {
  constexpr size_t kCallers = 1'500;
  const size_t before = sim_.network().open_sockets();
  std::vector<std::unique_ptr<base::AsyncPacketSocket>> callers;
  std::vector<size_t> dropped;
  for (size_t index = 0; index < kCallers; ++index) {
    callers.push_back(Call(*port_));
    callers.back()->SignalClose.Connect(
        this, [&dropped, index](base::AsyncPacketSocket*, int) { dropped.push_back(index); });
  }
  // The callers' own sockets stay counted even after the port has closed its end, because the
  // vector holds them. What remains beyond them is what the port keeps.
  const size_t waiting = sim_.network().open_sockets() - before - kCallers;
  EXPECT_LE(waiting, 32u);
  ASSERT_EQ(dropped.size(), kCallers - waiting);
  // With the oldest dropped first, the last index dropped is one less than their number.
  EXPECT_EQ(dropped.back(), dropped.size() - 1) << "the oldest go first";

  const auto say = [&](size_t index, const std::string& packet) {
    callers[index]->Send(packet.data(), packet.size());
  };
  // The three youngest still have their places. One sends a valid check, one a check with the
  // wrong name, one plain data.
  say(kCallers - 1, PingFor(port_->username_fragment()));
  say(kCallers - 2, PingFor(kPeerName));
  say(kCallers - 3, "data");
  sim_.RunFor(3'000);
  // After 3 seconds nobody has been cut off for waiting; after 10 only the socket with the valid
  // check is left.
  EXPECT_EQ(sim_.network().open_sockets(), before + kCallers + waiting);
  sim_.RunFor(7'000);
  EXPECT_EQ(sim_.network().open_sockets(), before + kCallers + 1);
  EXPECT_EQ(dropped.size(), kCallers - 1);

  // The one that brought a check still waits for its connection.
  const base::SocketAddress caller = callers.back()->GetLocalAddress();
  port_->CreateConnection(CandidateAt(caller, "tcp"), CandidateOrigin::kThisPort);
  EXPECT_EQ(port_->SendTo("data", caller, PacketKind::kPayload), 4);
  // The count is unchanged, so the connection took the waiting socket and opened none.
  EXPECT_EQ(sim_.network().open_sockets(), before + kCallers + 1);
}

// Only the peer knows the port's user name, so a socket that brought a check is the peer's: no
// crowd of callers pushes it out before its connection takes it.
TEST_F(TcpPortTest, ACallerThatBroughtACheckOutlastsStrangers) {
  constexpr size_t kMany = 40;
  std::vector<std::unique_ptr<base::AsyncPacketSocket>> peers;
  size_t peers_dropped = 0;
  const auto call_and_check = [&] {
    peers.push_back(Call(*port_, &peers_dropped));
    const std::string ping = PingFor(port_->username_fragment());
    peers.back()->Send(ping.data(), ping.size());
    sim_.RunFor(0);
  };
  std::vector<std::unique_ptr<base::AsyncPacketSocket>> strangers;
  size_t strangers_dropped = 0;
  const auto call = [&] { strangers.push_back(Call(*port_, &strangers_dropped)); };

  call_and_check();
  for (size_t index = 0; index < kMany; ++index) call();
  EXPECT_EQ(peers_dropped, 0u);
  // There are 16 places. The peer holds one and strangers the other 15, so 40 - 15 = 25 of them
  // were dropped.
  EXPECT_EQ(strangers_dropped, kMany - 15);

  // With every place taken by a socket that brought a check, a stranger is turned away at once.
  while (peers.size() < 16) call_and_check();
  // Each of the 15 further checks pushed out one of the strangers still waiting, which brings the
  // dropped to all 40.
  EXPECT_EQ(strangers_dropped, kMany);
  call();
  EXPECT_EQ(strangers_dropped, kMany + 1);
  EXPECT_EQ(peers_dropped, 0u);

  for (const auto& peer : peers) {
    const base::SocketAddress address = peer->GetLocalAddress();
    port_->CreateConnection(CandidateAt(address, "tcp"), CandidateOrigin::kThisPort);
    EXPECT_EQ(port_->SendTo("data", address, PacketKind::kPayload), 4);
  }
}

// Whoever sees a check on the path knows the port's user name too. Sockets whose checks no
// connection takes within half a minute are not the peer's, and give way in the end.
TEST_F(TcpPortTest, ACheckThatNoConnectionTakesKeepsItsPlaceOnlySoLong) {
  const size_t before = sim_.network().open_sockets();
  std::vector<std::unique_ptr<base::AsyncPacketSocket>> callers;
  size_t dropped = 0;
  const auto call_and_check = [&] {
    callers.push_back(Call(*port_, &dropped));
    const std::string ping = PingFor(port_->username_fragment());
    callers.back()->Send(ping.data(), ping.size());
    sim_.RunFor(0);
  };
  for (int count = 0; count < 16; ++count) call_and_check();
  sim_.RunFor(29'000);
  // The places are full with checks 29 seconds old, which still hold, so this newcomer is the one
  // turned away.
  call_and_check();
  EXPECT_EQ(dropped, 1u);

  sim_.RunFor(2'000);
  // At 31 seconds the first 16 have outstayed their time: 1 + 16 = 17.
  EXPECT_EQ(dropped, 17u);
  // Only the callers' own sockets are left, so every place is free again and the next check keeps
  // its own.
  EXPECT_EQ(sim_.network().open_sockets(), before + callers.size());
  call_and_check();
  EXPECT_EQ(dropped, 17u);
  const base::SocketAddress address = callers.back()->GetLocalAddress();
  port_->CreateConnection(CandidateAt(address, "tcp"), CandidateOrigin::kThisPort);
  EXPECT_EQ(port_->SendTo("data", address, PacketKind::kPayload), 4);
}

TEST_F(TcpPortTest, OffersNothingWhenItCannotBind) {
  // port_ is already listening on this address.
  TCPPort port(sim_.thread(), nullptr, &network_, port_->candidates().at(0).address);
  bool failed = false;
  port.SignalAddressError.Connect(this, [&](Port*) { failed = true; });
  port.PrepareAddress();
  EXPECT_TRUE(failed);
  EXPECT_THAT(port.candidates(), IsEmpty());
  // Without a bound socket there is nothing to set the option on; the port that did bind accepts
  // it.
  EXPECT_EQ(port.SetOption(base::SocketOption::kReceiveBufferSize, 4096), -1);
  EXPECT_EQ(port_->SetOption(base::SocketOption::kReceiveBufferSize, 4096), 0);
}

TEST_F(TcpPortTest, ListensOnlyWithTheFirewallsLeave) {
  struct Profile : base::FirewallProfile {
    bool Enabled() override { return enabled; }
    Listing FindApplication(const std::string& path) override {
      return listed && path == base::host::ExecutablePath() ? Listing::kEnabled : Listing::kUnknown;
    }
    // Refusing every entry keeps a port from putting itself on the list, so `listed` alone
    // decides.
    bool AddApplication(const std::string&, const std::string&, bool) override { return false; }
    bool enabled;
    bool listed;
  };
  // Makes sure that the path is really that of this program, as the profile compares against the
  // same function and would also match an empty one.
  EXPECT_THAT(base::host::ExecutablePath(), HasSubstr("p2p_test"));
  for (const auto& [enabled, listed] : {std::pair(false, false), {true, true}, {true, false}}) {
    // The fields are set before the move, after which the firewall owns the profile.
    auto profile = std::make_unique<Profile>();
    profile->enabled = enabled;
    profile->listed = listed;
    base::WinFirewall firewall(std::move(profile));
    const auto port = MakePort<TCPPort>(&firewall);
    port->PrepareAddress();
    connects_ = 0;
    Call(*port);
    // The port gets calls when the firewall is off or lists the program. In the third case it
    // still has a candidate, which Call looks up, but a call to it does not get through.
    EXPECT_EQ(connects_, listed || !enabled ? 1 : 0);
  }
}

}  // namespace
}  // namespace p2p
