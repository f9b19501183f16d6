#include "services/desktop/rdc_messages.h"

#include <utility>

#include "base/text/number.h"
#include "session/session_message.h"
#include "session/tunnel_session.h"

namespace services {

using xmpp::XmlElement;

p2p::XmlElements WriteCancel(const CancelReason& cancel) {
  XmlElement error(QN_RDC_ERROR, xmpp::kDeclareNamespace);
  error.SetAttr(QN_RDC_ATTR_EXTEND, cancel.extend)
      .SetAttr(QN_RDC_ATTR_ERROR_CODE, std::to_string(cancel.error_code))
      .SetAttr(QN_RDC_ATTR_REASON, cancel.reason);
  return p2p::OneElement(std::move(error));
}

VNCEventData ReadPeerCancel(const p2p::XmlElements& elements) {
  if (elements.empty()) return {};
  const XmlElement& error = *elements.front();
  return {base::ParseLeadingNumber<int32_t>(error.Attr(QN_RDC_ATTR_ERROR_CODE)),
          error.Attr(QN_RDC_ATTR_REASON)};
}

p2p::XmlElements WriteInfo(std::string_view text) {
  XmlElement message(QN_RDC_MESSAGE, xmpp::kDeclareNamespace);
  message.SetBodyText(text);
  return p2p::OneElement(std::move(message));
}

std::string ReadInfo(const p2p::XmlElements& elements) {
  if (elements.empty() || elements.front()->Name() != QN_RDC_MESSAGE) return {};
  return elements.front()->BodyText();
}

bool DescribesViewer(const std::string& description) {
  const auto element = XmlElement::ForStr(description);
  return (element ? element->TextNamed(p2p::QN_TUNNEL_TYPE) : description).starts_with(kViewerRole);
}

std::optional<std::string> ReadRequest(const std::string& description, std::string_view own_role) {
  if (const auto element = XmlElement::ForStr(description)) {
    const XmlElement* const type = element->FirstNamed(p2p::QN_TUNNEL_TYPE);
    if (!type || type->BodyText() == own_role) return std::nullopt;
    return description;
  }
  if (description.starts_with(own_role)) return std::nullopt;
  return description.empty() ? description : description.substr(own_role.size());
}

}  // namespace services
