// Plays the peer of two tunnel sessions, one offered by each side. The input is a row of session
// elements; those with an "id" are about the peer's session, the others about ours.

#include <cstdint>
#include <string>
#include <vector>

#include "p2p/base/candidate_xml.h"
#include "session/session_message.h"
#include "session/tunnel_session_client.h"
#include "tests/support/session_peer.h"
#include "tests/support/stream_splitter.h"
#include "xmpp/constants.h"

namespace {

constexpr char kAlice[] = "alice@example.org/home";
constexpr char kBob[] = "bob@example.org/work";

std::unique_ptr<xmpp::XmlElement> ReadSessionElements(std::string text) {
  // A host name would be looked up on the real network.
  if (text.find("address") != std::string::npos) return nullptr;
  text = test::ReplaceAll(std::move(text), "$A", "address='10.0.0.9'");
  text = test::ReplaceAll(std::move(text), "$P", p2p::NS_P2P);
  text = test::ReplaceAll(std::move(text), "$T", p2p::NS_TUNNEL);
  return xmpp::XmlElement::ForStr(std::string("<s xmlns='") + p2p::NS_SESSION + "'>" + text +
                                  "</s>");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto input = ReadSessionElements({data, data + size});
  if (!input) return 0;

  test::Simulation simulation;
  test::SessionPeer alice(&simulation, kAlice, "10.0.0.1");
  p2p::TunnelSessionClient tunnels(alice.jid(), alice.manager());
  std::vector<std::unique_ptr<base::StreamCounter>> streams;
  base::HasSlots receiver;
  tunnels.SignalIncomingTunnel.Connect(
      &receiver, [&](auto*, const xmpp::Jid&, const std::string&, p2p::Session* session) {
        streams.push_back(tunnels.AcceptTunnel(session));
      });
  const p2p::SessionID ours = tunnels.CreateTunnel(xmpp::Jid(kBob), "v")->session()->id();

  for (xmpp::XmlElement session : input->Elements()) {
    const bool theirs = session.HasAttr(xmpp::QN_ID);
    if (!theirs) session.SetAttr(xmpp::QN_ID, ours.id);
    session.SetAttr(p2p::QN_INITIATOR, theirs ? kBob : kAlice);
    xmpp::XmlElement iq(xmpp::QN_IQ);
    iq.SetAttr(xmpp::QN_TYPE, xmpp::STR_SET).SetAttr(xmpp::QN_FROM, kBob);
    iq.SetAttr(xmpp::QN_TO, kAlice).AddElement(std::move(session));
    alice.manager()->OnIncomingMessage(iq);
    simulation.RunFor(300);
  }
  return 0;
}
