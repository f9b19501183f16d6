// Hands the transport a peer's "transport" element, and checks whatever it lets through.

#include <cmath>
#include <cstdlib>

#include "p2p/base/p2p_transport.h"
#include "tests/support/simulation.h"

namespace {

using xmpp::XmlElement;

// A host name would be looked up on the real network.
void RemoveHostNames(XmlElement& transport) {
  constexpr xmpp::QName kAddress{"", "address"};
  for (XmlElement* child = transport.FirstElement(); child; child = child->NextElement()) {
    const bool dotted = base::SocketAddress::StringToIP(child->Attr(kAddress)) != 0;
    // The attribute is emptied, not removed, and one that was missing stays missing, so the parser
    // still meets both cases.
    if (!dotted && child->HasAttr(kAddress)) child->SetAttr(kAddress, "");
  }
}

// A refused candidate is fine. An accepted one must have a usable address and port, and must be
// equivalent to itself after being written and read back.
void Check(p2p::P2PTransport& transport, const XmlElement& element) {
  p2p::Candidate candidate;
  if (!transport.ParseCandidate(element, element, &candidate)) return;
  const base::SocketAddress& address = candidate.address;
  if (address.IsAny() || address.IsLoopbackIP() || address.port() == 0) std::abort();
  // A NaN compares false with every number, which would upset any ordering by preference.
  if (!std::isfinite(candidate.preference)) std::abort();
  const auto written = p2p::WriteCandidate(candidate);
  if (!p2p::ReadCandidate(*written, p2p::ReadCandidateAddress(*written)).IsEquivalent(candidate)) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto element = XmlElement::ForStr({reinterpret_cast<const char*>(data), size});
  if (!element) return 0;
  RemoveHostNames(*element);

  test::Simulation simulation;
  p2p::P2PTransport transport(simulation.thread(), simulation.thread(), /*allocator=*/nullptr);
  transport.CreateChannel("tcp", "type", {});
  transport.OnTransportMessage(*element, *element);
  // Each child is tried as a candidate whatever its name, also when the message as a whole was
  // refused.
  for (const XmlElement& child : element->Elements()) {
    transport.OnTransportError(*element, child);
    Check(transport, child);
  }
  simulation.RunFor(0);
  return 0;
}
