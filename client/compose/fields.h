// The small steps that the composers of stanzas share.

#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "vorkatel/protocol_info.h"
#include "xmpp/xml_element.h"

namespace client {

// Calls `compose` if `data` is an object of the class that it takes.
template <typename Data, typename... Parameters, typename... Arguments>
std::optional<xmpp::XmlElement> ComposeFrom(const CProtocolInfo* data,
                                            xmpp::XmlElement (*compose)(const Data&, Parameters...),
                                            const Arguments&... arguments) {
  const auto* object = dynamic_cast<const Data*>(data);
  if (!object) return std::nullopt;
  return compose(*object, arguments...);
}

inline constexpr std::string_view kOwnServer;

// Unlike XmppTask::MakeIq it takes the address as text. A malformed one must earn the server's
// error, and not turn the request into one about the own account.
xmpp::XmlElement IqTo(std::string_view type, std::string_view to, std::string_view id);

// Appends a child that declares its namespace, and returns it.
inline xmpp::XmlElement& AddExtension(xmpp::XmlElement& parent, const xmpp::QName& name) {
  return parent.AddChild(name, xmpp::kDeclareNamespace);
}

// Both leave an empty value out.
void AddOptionalAttr(xmpp::XmlElement& element, const xmpp::QName& name, std::string_view value);
void AddOptionalChild(xmpp::XmlElement& parent, const xmpp::QName& name, std::string_view text);

struct Tagged {
  std::string_view tag;
  std::string_view value;
};

// "<![CDATA[<tag>value</tag>...]]>". Peers look for these markers in plain text, so the values
// stand as they are.
std::string TaggedText(std::initializer_list<Tagged> values);
// The same without the empty values. Empty when all of them are.
std::string SparseTaggedText(std::initializer_list<Tagged> values);

// For XML that is written by hand: appends `text`, escaped.
void XmlEscape(std::string_view text, std::string& out);
// The decimal text, whatever the locale. It cannot fail.
bool ToString(int value, std::string& out);

}  // namespace client
