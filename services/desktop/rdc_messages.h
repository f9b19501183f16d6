// What remote-desktop peers put into their session messages, and how a description names a role.

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/deployment.h"
#include "p2p/base/transport.h"
#include "services/desktop/session_event.h"

namespace services {

inline constexpr char NS_RDC[] = "http://" VORKATEL_DOMAIN "/session/rdc";
inline constexpr xmpp::QName QN_RDC_ERROR{NS_RDC, "error"};
inline constexpr xmpp::QName QN_RDC_MESSAGE{NS_RDC, "vncmsg"};
inline constexpr xmpp::QName QN_RDC_DESCRIPTION{NS_RDC, "description"};
inline constexpr xmpp::QName QN_RDC_INITOR{NS_RDC, "initor"};
inline constexpr xmpp::QName QN_RDC_PASSWORD{NS_RDC, "pwd"};
inline constexpr xmpp::QName QN_RDC_EXTEND{NS_RDC, "extend"};
inline constexpr xmpp::QName QN_RDC_ATTR_ERROR_CODE{"", "errorcode"};
inline constexpr xmpp::QName QN_RDC_ATTR_REASON{"", "reason"};
inline constexpr xmpp::QName QN_RDC_ATTR_EXTEND{"", "extend"};
inline constexpr xmpp::QName QN_RDC_ATTR_VALUE{"", "value"};

inline constexpr std::string_view kServerRole = "s";
inline constexpr std::string_view kViewerRole = "v";

struct CancelReason {
  int32_t error_code = 0;
  std::string_view reason;
  std::string_view extend;
};

p2p::XmlElements WriteCancel(const CancelReason& cancel);
// From the first element, whatever its name.
VNCEventData ReadPeerCancel(const p2p::XmlElements& elements);

p2p::XmlElements WriteInfo(std::string_view text);
std::string ReadInfo(const p2p::XmlElements& elements);

// Whether a description, be it XML or plain text, is a viewer's.
bool DescribesViewer(const std::string& description);
// What the host of the side with `own_role` is shown of a request. Nothing for a request that is
// malformed or comes from the same side.
std::optional<std::string> ReadRequest(const std::string& description, std::string_view own_role);

}  // namespace services
