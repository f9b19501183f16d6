// The stanzas that negotiate a session, as plain functions from values to XML and back.

#pragma once

#include <string>
#include <string_view>

#include "base/deployment.h"
#include "p2p/base/session_id.h"
#include "p2p/base/transport.h"
#include "xmpp/xml_element.h"

namespace p2p {

inline constexpr char NS_SESSION[] = "http://" VORKATEL_PUBLIC_DOMAIN "/session";

inline constexpr xmpp::QName QN_SESSION{NS_SESSION, "session"};
inline constexpr xmpp::QName QN_REDIRECT_TARGET{NS_SESSION, "target"};
inline constexpr xmpp::QName QN_REDIRECT_COOKIE{NS_SESSION, "cookie"};
inline constexpr xmpp::QName QN_REDIRECT_REGARDING{NS_SESSION, "regarding"};
inline constexpr xmpp::QName QN_LEGACY_CANDIDATE{NS_SESSION, "candidate"};
inline constexpr xmpp::QName QN_INITIATOR{"", "initiator"};
inline constexpr xmpp::QName QN_CARRIER{"", "carrier"};
inline constexpr xmpp::QName QN_P2P_VERSION{"", "p2pversion"};

// Local names. The namespace of one is the session's type, that of the other the transport's.
inline constexpr char kDescriptionElement[] = "description";
inline constexpr char kTransportElement[] = "transport";

namespace message_type {
inline constexpr char kInitiate[] = "initiate";
inline constexpr char kAccept[] = "accept";
inline constexpr char kReject[] = "reject";
inline constexpr char kRedirect[] = "redirect";
inline constexpr char kInfo[] = "info";
inline constexpr char kTransportAccept[] = "transport-accept";
inline constexpr char kTransportInfo[] = "transport-info";
inline constexpr char kTerminate[] = "terminate";
inline constexpr char kCandidates[] = "candidates";
}  // namespace message_type

XmlElements OneElement(xmpp::XmlElement element);
XmlElements CopyChildElements(const xmpp::XmlElement& parent);
// A copy of a candidate element under another name, for peers that know no transport element.
xmpp::XmlElement RenameCandidate(const xmpp::XmlElement& candidate, const xmpp::QName& name);

// The key that a "session" element names.
SessionID ReadSessionID(const xmpp::XmlElement& session);

xmpp::XmlElement MakeSessionMessage(std::string_view to, const SessionID& id, std::string_view type,
                                    XmlElements elements);
xmpp::XmlElement MakeAcknowledgement(const xmpp::XmlElement& stanza);

}  // namespace p2p
