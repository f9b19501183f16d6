// Who may have sent a stanza. Anyone can address one to us, and servers deliver it.

#pragma once

#include "xmpp/jid.h"
#include "xmpp/xml_element.h"

namespace client {

// Without "from", or from the own account or its server.
bool IsFromOwnAccount(const xmpp::XmlElement& stanza, const xmpp::Jid& own_jid);

}  // namespace client
