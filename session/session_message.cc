#include "session/session_message.h"

#include <utility>

#include "xmpp/constants.h"

namespace p2p {

using xmpp::XmlElement;

XmlElements OneElement(XmlElement element) {
  XmlElements elements;
  elements.push_back(std::make_unique<XmlElement>(std::move(element)));
  return elements;
}

XmlElements CopyChildElements(const XmlElement& parent) {
  XmlElements copies;
  for (const XmlElement& child : parent.Elements()) {
    copies.push_back(std::make_unique<XmlElement>(child));
  }
  return copies;
}

XmlElement RenameCandidate(const XmlElement& candidate, const xmpp::QName& name) {
  XmlElement renamed(name);
  for (const xmpp::XmlAttr& attr : candidate.Attrs()) {
    if (attr.Name() != xmpp::QN_XMLNS) renamed.AddAttr(attr.Name(), attr.Value());
  }
  return renamed;
}

SessionID ReadSessionID(const XmlElement& session) {
  return {session.Attr(xmpp::QN_ID), session.Attr(QN_INITIATOR)};
}

XmlElement MakeSessionMessage(std::string_view to, const SessionID& id, std::string_view type,
                              XmlElements elements) {
  XmlElement iq(xmpp::QN_IQ);
  iq.SetAttr(xmpp::QN_TO, to).SetAttr(xmpp::QN_TYPE, xmpp::STR_SET);
  XmlElement& session = iq.AddChild(QN_SESSION, xmpp::kDeclareNamespace);
  session.SetAttr(xmpp::QN_TYPE, type).SetAttr(xmpp::QN_ID, id.id);
  session.SetAttr(QN_INITIATOR, id.initiator);
  for (auto& element : elements) session.AddElement(std::move(element));
  return iq;
}

XmlElement MakeAcknowledgement(const XmlElement& stanza) {
  XmlElement iq(xmpp::QN_IQ);
  iq.SetAttr(xmpp::QN_TO, stanza.Attr(xmpp::QN_FROM));
  iq.SetAttr(xmpp::QN_ID, stanza.Attr(xmpp::QN_ID)).SetAttr(xmpp::QN_TYPE, xmpp::STR_RESULT);
  return iq;
}

}  // namespace p2p
