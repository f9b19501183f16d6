#include "p2p/base/p2p_transport.h"

#include <cmath>
#include <utility>

#include "base/text/base64.h"
#include "p2p/base/p2p_transport_channel.h"
#include "xmpp/constants.h"

namespace p2p {
namespace {

using xmpp::QN_NAME;
using xmpp::XmlElement;

constexpr size_t kMaxUsernameLength = 16;

}  // namespace

P2PTransport::P2PTransport(base::Thread* signaling_thread, base::Thread* worker_thread,
                           PortAllocator* allocator)
    : Transport(signaling_thread, worker_thread, NS_P2P), allocator_(allocator) {}

P2PTransport::~P2PTransport() { DestroyAllChannels(); }

std::unique_ptr<XmlElement> P2PTransport::CreateTransportOffer() { return MakeTransportElement(); }

std::unique_ptr<XmlElement> P2PTransport::CreateTransportAnswer() { return MakeTransportElement(); }

bool P2PTransport::OnTransportOffer(const XmlElement& /*element*/) { return true; }

bool P2PTransport::OnTransportAnswer(const XmlElement& element) { return !element.FirstChild(); }

bool P2PTransport::OnTransportMessage(const XmlElement& element, const XmlElement& stanza) {
  for (const XmlElement& child : element.Elements(QN_P2P_CANDIDATE)) {
    // The channel gets what was checked: a second look-up of a host name could differ.
    Candidate candidate;
    if (!ParseCandidate(stanza, child, &candidate)) return false;
    OnRemoteCandidate(std::move(candidate));
  }
  return true;
}

bool P2PTransport::OnTransportError(const XmlElement& /*stanza*/, const XmlElement& error) {
  if (error.Name() == QN_P2P_UNKNOWN_CHANNEL_NAME && error.HasAttr(QN_NAME) &&
      HasChannel(error.Attr(QN_NAME))) {
    ChannelGone(this, error.Attr(QN_NAME));
  }
  return true;
}

bool P2PTransport::ParseCandidate(const XmlElement& stanza, const XmlElement& element,
                                  Candidate* candidate) {
  if (!HasRequiredAttributes(element)) {
    return BadRequest(stanza, "candidate missing required attribute");
  }
  if (!HasChannel(element.Attr(QN_NAME))) {
    XmlElement unknown(QN_P2P_UNKNOWN_CHANNEL_NAME);
    unknown.SetAttr(QN_NAME, element.Attr(QN_NAME));
    return BadRequest(stanza, "channel named in candidate does not exist", &unknown);
  }
  base::SocketAddress address;
  if (!VerifyCandidate(stanza, element, &address)) return false;

  *candidate = ReadCandidate(element, address);
  if (!std::isfinite(candidate->preference)) {
    return BadRequest(stanza, "candidate has invalid preference");
  }
  if (candidate->username.size() > kMaxUsernameLength) {
    return BadRequest(stanza, "candidate username is too long");
  }
  if (!base::IsBase64Encoded(candidate->username)) {
    return BadRequest(stanza, "candidate username has non-base64 encoded characters");
  }
  return true;
}

std::unique_ptr<XmlElement> P2PTransport::WriteCandidate(const Candidate& candidate) const {
  return p2p::WriteCandidate(candidate);
}

std::unique_ptr<TransportChannelImpl> P2PTransport::CreateTransportChannel(
    const std::string& name, const std::string& session_type, const SessionID& session_id) {
  return std::make_unique<P2PTransportChannel>(name, session_type, this, allocator_, session_id);
}

void P2PTransport::SendCandidates(XmlElements candidates) {
  XmlElements message;
  message.push_back(MakeTransportElement());
  for (auto& candidate : candidates) message.back()->AddElement(std::move(candidate));
  TransportMessage(this, message);
}

}  // namespace p2p
