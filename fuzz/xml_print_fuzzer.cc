// Whatever the texts in a tree, it must print as one well-formed element of the same shape.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "xmpp/constants.h"
#include "xmpp/xml_element.h"

namespace {

// The names in a tree, without namespace declarations, which printing may add.
std::string Shape(const xmpp::XmlElement& element) {
  std::string shape = std::string(element.Name().LocalPart()) + '(';
  for (const xmpp::XmlAttr& attr : element.Attrs()) {
    if (attr.Name() != xmpp::QN_XMLNS && attr.Name().Namespace() != xmpp::NS_XMLNS) {
      shape.append(attr.Name().LocalPart()).push_back(' ');
    }
  }
  for (const xmpp::XmlElement& child : element.Elements()) shape += Shape(child);
  return shape + ')';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  xmpp::XmlElement presence(xmpp::QN_PRESENCE, xmpp::kDeclareNamespace);
  presence.AddAttr(xmpp::QN_TO, text)
      .AddTextChild(xmpp::QN_SHOW, text)
      .AddTextChild(xmpp::QN_STATUS, text)
      .AddTextChild(xmpp::QN_STATUS, "<![CDATA[" + text + "]]>");
  // The text as a namespace: generated, then declared. XML keeps one for its declarations.
  if (text != xmpp::NS_XMLNS) {
    presence.AddChild({text, "a"}).AddAttr({text, "b"}, "").AddChild({"", "c"});
    presence.AddChild({text, "d"}, xmpp::kDeclareNamespace).AddChild(xmpp::QN_BODY);
  }

  const auto parsed = xmpp::XmlElement::ForStr(presence.Str());
  if (!parsed || Shape(*parsed) != Shape(presence)) std::abort();
  return 0;
}
