// Reads the messages of the server's notification services.

#pragma once

#include "vorkatel/message_data.h"
#include "vorkatel/ref_ptr.h"
#include "xmpp/xml_element.h"

namespace client {

// `kind` is a JNotification. Null when the message holds none of that kind.
RefPtr<CXNotifyOperator> ParseNotifications(const xmpp::XmlElement& message, int kind);

}  // namespace client
