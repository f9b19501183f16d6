/*
 * Checks how a client learns which servers to use and where it is: relay choice, relay
 * information, the public address probe, the front end and the carrier lookup. The first tests run
 * on simulated time and networks, with answers written by hand. The tests of P2pTrans share one
 * instance, which they reach through Invoke or Instance and destroy at the end, because a round
 * starts by checking that there is none. The carrier tests talk to an HTTP service on loopback and
 * pump the thread until an answer shows.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

#include "base/io/memory_stream.h"
#include "base/net/async_udp_socket.h"
#include "base/net/socket_server.h"
#include "http/http_listen_server.h"
#include "session/carrier_lookup.h"
#include "session/p2p_trans.h"
#include "session/tunnel_session_client.h"
#include "tests/support/fake_networks.h"
#include "tests/support/logged_in_client.h"
#include "tests/support/simulation.h"

namespace p2p {
namespace {

using namespace std::string_literals;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Pair;

TEST(RelayList, EachRecentSessionWalksThroughAllServersInItsOwnOrder) {
  RelayList relays;
  // Before the list is set the answer is an empty name. The same key asks again at the end of the
  // test, to show that it is not stuck with that answer.
  EXPECT_EQ(relays.Next("early"), "");
  relays.Set({"a", "b", "c"});
  std::string walk;
  for (int i = 0; i < 6; ++i) {
    walk += relays.Next("1");
    relays.Next("2");
  }
  // Six answers are two rounds over three servers: a walk such as "bcabca" splits into "bca" and
  // "bca". The calls for the other key in between must not disturb it.
  EXPECT_EQ(walk.substr(0, 3), walk.substr(3));
  EXPECT_EQ(std::set(walk.begin(), walk.end()).size(), 3u);

  std::set<std::string> firsts;
  // A hundred keys must between them start at each of the three servers, so the first choice has
  // to depend on the key.
  for (int key = 3; key < 103; ++key) firsts.insert(relays.Next(std::to_string(key)));
  EXPECT_EQ(firsts.size(), 3u);
  const std::string first = relays.Next("last");
  EXPECT_EQ(relays.Get().front(), first);
  EXPECT_NE(relays.Next("early"), "");
}

TEST(RelayInfoTask, TakesPushesAndAnswersFromOurServerOnly) {
  test::Simulation simulation;
  test::LoggedInClient alice(&simulation);
  base::HasSlots receiver;
  std::vector<RelayInfo> received;
  auto* const task = base::Task::Launch(std::make_unique<RelayInfoTask>(alice.client()));
  task->RelayInfoReceived.Connect(&receiver, [&](const RelayInfo& i) { received.push_back(i); });
  // The text closes the iq itself, so each use only puts an opening tag in front. It holds entries
  // that must be dropped, a STUN server without a port and a relay server without a host. Member 2
  // is in both groups and stays with the first, "edu"; the gaps in "1,,2," make an empty member,
  // which is kept.
  const std::string query =
      "<query xmlns='dadev:relayinfo'><stun><server host='10.0.0.7' udp='3478'/>"
      "<server host='10.0.0.8'/></stun><relay><token>t</token><server host='r'/><server/></relay>"
      "<carrier_table><carrier group='edu' member='1,,2,'/><carrier group='net' member='2,3'/>"
      "</carrier_table></query></iq>";

  // Of these two pushes only the one from the account's own domain may count, and neither draws a
  // reply.
  alice.Receive("<iq type='set' id='a' from='mallory@example.org/x'>" + query);
  alice.Receive("<iq type='set' id='b' from='example.org'>" + query);
  EXPECT_THAT(alice.TakeSent(), IsEmpty());
  ASSERT_EQ(received.size(), 1u);
  EXPECT_THAT(received[0].stun_servers, ElementsAre(base::SocketAddress("10.0.0.7", 3478)));
  EXPECT_EQ(received[0].relay_token, "t");
  EXPECT_THAT(received[0].relay_hosts, ElementsAre("r"));
  EXPECT_THAT(received[0].carriers,
              ElementsAre(Pair("", "edu"), Pair("1", "edu"), Pair("2", "edu"), Pair("3", "net")));

  task->RefreshRelayInfoNow();
  EXPECT_THAT(alice.TakeSent(),
              ElementsAre(R"(<iq type="get" id="3"><query xmlns="dadev:relayinfo"/></iq>)"));
  // Both answers carry the id of the request, so the sender alone decides. The one without a
  // sender is taken, which makes two receipts with the push above.
  alice.Receive("<iq type='result' id='3' from='mallory@example.org/x'>" + query);
  alice.Receive("<iq type='result' id='3'>" + query);
  EXPECT_EQ(received.size(), 2u);
}

TEST(PublicAddressProbe, KeepsTheFirstAnswerAndStopsAsking) {
  test::Simulation simulation;
  test::FakeNetworks networks({"10.0.0.1", "10.0.1.1"});
  const base::SocketAddress address("10.9.0.1", 3478);
  base::AsyncUDPSocket server(simulation.network().CreateAsyncSocket(base::SocketType::kDatagram));
  server.Bind(address);
  base::HasSlots receiver;
  server.SignalReadPacket.Connect(
      &receiver, [&](const char* request, size_t, const base::SocketAddress& from, auto*) {
        // The s suffix keeps the zero bytes inside the literals; as plain C strings they would end
        // at the first one. The sixteen bytes copied from offset 4 let the probe match the answer
        // to its request.
        const std::string response = "\x01\x01\x00\x0c"s + std::string(request + 4, 16) +
                                     "\x00\x01\x00\x08\x00\x01\x13\x88\xcb\x00\x71\x05"s;
        server.SendTo(response.data(), response.size(), from);
      });

  PublicAddressProbe probe(simulation.thread(), &networks);
  for (int round = 0; round < 2; ++round) {
    // Nothing is bound to the first server's address, so the probe has to get its result from the
    // second one.
    probe.Start({base::SocketAddress("10.9.0.2", 3478), address});
    simulation.RunFor(1000);
    EXPECT_EQ(probe.public_address(), test::IP("203.0.113.5"));
    // The one socket left is the server's own. The probe must have closed those it opened, in the
    // second round too.
    EXPECT_EQ(simulation.network().open_sockets(), 1u);
  }
}

TEST(P2pTrans, BelongsToItsFirstSignalingThreadAndEndsItsSessionsThere) {
  base::Thread signaling, second;
  signaling.Start();
  for (int round = 0; round < 2; ++round) {
    EXPECT_FALSE(P2pTrans::Invoke([](P2pTrans&) { ADD_FAILURE(); }));
    P2pTrans::Create(&signaling, nullptr);
    // A second Create with another thread changes nothing: the check inside Invoke below still
    // finds the first thread current.
    P2pTrans::Create(&second, nullptr);
    EXPECT_NE(P2pTrans::Instance(), nullptr);
    EXPECT_EQ(P2pTrans::Current(), nullptr);

    base::HasSlots receiver;
    std::unique_ptr<TunnelSessionClient> tunnels;
    std::string last_stanza;
    EXPECT_TRUE(P2pTrans::Invoke([&](P2pTrans& front_end) {
      EXPECT_TRUE(signaling.IsCurrent());
      SessionManager* const manager = front_end.session_manager();
      manager->OutgoingMessage.Connect(&receiver, [&](const auto& iq) { last_stanza = iq.Str(); });
      // The client works with a raw pointer to the manager, so it is dropped when the manager
      // announces its end. This happens during Destroy, and the test looks at the pointer only
      // after that has returned.
      manager->Destroyed.Connect(&receiver, [&] { tunnels.reset(); });
      tunnels = std::make_unique<TunnelSessionClient>(xmpp::Jid("a@example.org/x"), manager);
    }));
    EXPECT_NE(tunnels->CreateTunnel(xmpp::Jid("b@example.org/y"), "s"), nullptr);

    P2pTrans::Destroy();
    EXPECT_EQ(P2pTrans::Instance(), nullptr);
    EXPECT_THAT(last_stanza, HasSubstr(R"(type="terminate")"));
    EXPECT_EQ(tunnels, nullptr);
  }
}

// A lookup service on the loopback address.
class CarrierTest : public testing::Test, public base::HasSlots {
 protected:
  CarrierTest() {
    // Port 0 lets the system choose a free port, so the real address must be read back before a
    // lookup can use it.
    EXPECT_EQ(service_.Listen({base::kLoopbackIP, 0}), 0);
    EXPECT_TRUE(service_.GetAddress(&address_));
    service_.SignalRequest.Connect(this, [this](auto* server, base::HttpTransaction* transaction) {
      path_ = transaction->request.path;
      transaction->response.SetSuccess("text/plain", std::make_unique<base::MemoryStream>(answer_));
      server->Respond(transaction);
    });
  }

  // Must stay ahead of the service, whose initializer takes a socket from this thread's socket
  // server.
  base::AutoThread thread_;
  base::HttpListenServer service_{
      thread_.socketserver()->CreateAsyncSocket(base::SocketType::kStream)};
  base::SocketAddress address_;
  std::string path_;
  std::string answer_;
};

TEST_F(CarrierTest, TheFrontEndLooksItUpInTheServersTableUntilItIsCreatedAgain) {
  // The fields are separated by tabs. The eighth, "60", is the code that the relay information
  // below maps to "edu".
  answer_ = "1\ta\tb\tc\td\te\tf\t60\tg";
  P2pTrans::Create(&thread_, nullptr);
  P2pTrans& front_end = *P2pTrans::Instance();
  front_end.SetRelayInfo({.carriers = {{"60", "edu"}}});
  // The carrier is "other" until the answer has come, and the loop waits for that to change.
  front_end.LookUpCarrier(address_);
  while (front_end.GetCarrier() == "other") thread_.ProcessMessages(10);
  EXPECT_EQ(path_, "/iplookup/iplookup.php?charset=utf-8&type=1&format=text");
  EXPECT_EQ(front_end.session_manager()->carrier(), "edu");

  // Creating it again on the same thread keeps the instance, so the reference stays usable, but
  // forgets the carrier.
  P2pTrans::Create(&thread_, nullptr);
  EXPECT_EQ(front_end.session_manager()->carrier(), "other");
  P2pTrans::Destroy();
}

TEST_F(CarrierTest, AnUnknownAddressCallsForTheProbeUnlessWeGaveOne) {
  answer_ = "-1\ta\tb\tc\td\te\tf\t3";
  for (const uint32_t address : {0u, test::IP("203.0.113.5")}) {
    std::string outcome;
    // With address 0 the "-1" answer leads to a request for the probe. With a known address the
    // lookup adds it to the query and reports the eighth field, "3", as it stands, since the table
    // is empty.
    CarrierLookup lookup(address_, address, "agent", {});
    lookup.SignalAddressNeeded.Connect(this, [&] { outcome = "probe"; });
    lookup.SignalCarrierCode.Connect(this, [&](const std::string& code) { outcome = code; });
    while (outcome.empty()) thread_.ProcessMessages(10);
    EXPECT_EQ(outcome, address == 0 ? "probe" : "3");
    EXPECT_THAT(path_, testing::EndsWith(address == 0 ? "=text" : "=text&ip=203.0.113.5"));
  }
}

}  // namespace
}  // namespace p2p
