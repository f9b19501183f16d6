#include "client/compose/custom_stanza.h"

#include "xmpp/constants.h"

namespace client {
namespace {

using xmpp::XmlElement;

bool IsStanzaName(std::string_view name) {
  return name == "iq" || name == "message" || name == "presence";
}

// A copy in which `element`, and each element in no namespace that it holds, is in the stream's.
// A nesting below one in another namespace is copied as it is.
XmlElement InStreamNamespace(const XmlElement& element) {
  XmlElement copy(xmpp::QName(xmpp::NS_CLIENT, element.Name().LocalPart()));
  for (const xmpp::XmlAttr& attr : element.Attrs()) {
    if (attr.Name() == xmpp::QN_XMLNS && attr.Value().empty()) continue;
    copy.AddAttr(attr.Name(), attr.Value());
  }
  for (const xmpp::XmlChild& child : element.Children()) {
    if (child.IsText()) {
      copy.AddText(child.AsText()->Text());
    } else if (const XmlElement& inner = *child.AsElement(); inner.Name().Namespace().empty()) {
      copy.AddElement(InStreamNamespace(inner));
    } else {
      copy.AddElement(inner);
    }
  }
  return copy;
}

}  // namespace

std::unique_ptr<XmlElement> ComposeCustomStanza(std::string_view payload) {
  std::unique_ptr<XmlElement> element = XmlElement::ForStr(payload);
  if (!element || !element->Name().Namespace().empty() ||
      !IsStanzaName(element->Name().LocalPart())) {
    return element;
  }
  return std::make_unique<XmlElement>(InStreamNamespace(*element));
}

}  // namespace client
