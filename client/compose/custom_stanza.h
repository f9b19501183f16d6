// The stanza that a host writes itself, for the custom-request command.

#pragma once

#include <memory>
#include <string_view>

#include "xmpp/xml_element.h"

namespace client {

// Null unless `payload` is one well-formed element. An iq, message or presence written without a
// namespace belongs to the stream, and so does each element inside it that has none; they go out in
// the stream's namespace. Any other element is taken as it is.
std::unique_ptr<xmpp::XmlElement> ComposeCustomStanza(std::string_view payload);

}  // namespace client
