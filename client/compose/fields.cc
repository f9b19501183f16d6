#include "client/compose/fields.h"

#include "client/constants.h"
#include "xmpp/xml_printer.h"

namespace client {
namespace {

void Append(std::string& text, const Tagged& tagged) {
  text.append("<").append(tagged.tag).append(">").append(tagged.value);
  text.append("</").append(tagged.tag).append(">");
}

std::string AsCdata(std::string_view content) {
  return std::string(STR_CDATA_START).append(content).append(STR_CDATA_END);
}

}  // namespace

xmpp::XmlElement IqTo(std::string_view type, std::string_view to, std::string_view id) {
  xmpp::XmlElement iq(xmpp::QN_IQ);
  iq.AddAttr(xmpp::QN_TYPE, type);
  AddOptionalAttr(iq, xmpp::QN_TO, to);
  iq.AddAttr(xmpp::QN_ID, id);
  return iq;
}

void AddOptionalAttr(xmpp::XmlElement& element, const xmpp::QName& name, std::string_view value) {
  if (!value.empty()) element.AddAttr(name, value);
}

void AddOptionalChild(xmpp::XmlElement& parent, const xmpp::QName& name, std::string_view text) {
  if (!text.empty()) parent.AddTextChild(name, text);
}

std::string TaggedText(std::initializer_list<Tagged> values) {
  std::string content;
  for (const Tagged& tagged : values) Append(content, tagged);
  return AsCdata(content);
}

std::string SparseTaggedText(std::initializer_list<Tagged> values) {
  std::string content;
  for (const Tagged& tagged : values) {
    if (!tagged.value.empty()) Append(content, tagged);
  }
  return content.empty() ? content : AsCdata(content);
}

void XmlEscape(std::string_view text, std::string& out) { out += xmpp::EscapeXml(text); }

bool ToString(int value, std::string& out) {
  out = std::to_string(value);
  return true;
}

}  // namespace client
