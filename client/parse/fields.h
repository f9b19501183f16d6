// Reads single values out of stanzas. Whatever is missing reads as empty.

#pragma once

#include <string>
#include <string_view>

#include "xmpp/xml_element.h"

namespace client {

// The first child of that name, or else an element without attributes and children, so that a path
// can be followed without a test at each step.
const xmpp::XmlElement& Child(const xmpp::XmlElement& parent, const xmpp::QName& name);
const xmpp::XmlElement& FirstChild(const xmpp::XmlElement& parent);

int NumberAttr(const xmpp::XmlElement& element, const xmpp::QName& name);

// The stanza's bare "x" that has this attribute, or null. It is written without a namespace of its
// own, and so arrives either in none or in the stream's.
const xmpp::XmlElement* FindBareX(const xmpp::XmlElement& stanza, const xmpp::QName& attribute);

// The parts of an address as it was written, without the checks of xmpp::Jid.
std::string_view WithoutResource(std::string_view address);
std::string_view ResourceOf(std::string_view address);
std::string_view DomainOf(std::string_view address);

// What stands between the first <tag> and the first </tag>. These are markers in plain text.
std::string_view TaggedValue(std::string_view text, std::string_view tag);
// The same, and moves `text` on behind the value when there is one.
std::string_view TakeTaggedValue(std::string_view& text, std::string_view tag);

// What a user says about themselves in a request to an IM group.
struct Introduction {
  std::string nick;
  std::string avatar;
  std::string mood;
  std::string message;
};

// From the "reason" inside `parent`.
Introduction ParseIntroduction(const xmpp::XmlElement& parent);

}  // namespace client
