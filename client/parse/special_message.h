// Reads the messages that are not text: invitations, offline files and the business of IM groups.

#pragma once

#include <optional>

#include "client/parse/event.h"
#include "xmpp/xml_element.h"

namespace client {

// Nothing for an ordinary message. A special one is not always reported.
std::optional<Event> ParseSpecialMessage(const xmpp::XmlElement& message);

}  // namespace client
