// A candidate as an XML element, and back. Whether to trust one is the transport's decision.

#pragma once

#include <memory>

#include "base/deployment.h"
#include "p2p/base/candidate.h"
#include "xmpp/xml_element.h"

namespace p2p {

inline constexpr char NS_P2P[] = "http://" VORKATEL_PUBLIC_DOMAIN "/transport/p2p";
inline constexpr xmpp::QName QN_P2P_TRANSPORT{NS_P2P, "transport"};
inline constexpr xmpp::QName QN_P2P_CANDIDATE{NS_P2P, "candidate"};
inline constexpr xmpp::QName QN_P2P_UNKNOWN_CHANNEL_NAME{NS_P2P, "unknown-channel-name"};

std::unique_ptr<xmpp::XmlElement> WriteCandidate(const Candidate& candidate);

bool HasRequiredAttributes(const xmpp::XmlElement& element);
// Keeps a host name as it is, with IP 0, for a look-up later. What is no address gives IP 0, and
// what is no port gives port 0.
base::SocketAddress ReadCandidateAddress(const xmpp::XmlElement& element);
// A preference that is no number gives NaN.
Candidate ReadCandidate(const xmpp::XmlElement& element, const base::SocketAddress& address);

}  // namespace p2p
