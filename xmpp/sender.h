// Who may have sent a stanza. Anyone can address one to us, and servers deliver it.

#pragma once

#include <string_view>

#include "xmpp/jid.h"
#include "xmpp/xml_element.h"

namespace xmpp {

// Without "from", or from the own account or its server.
bool IsFromOwnAccount(const XmlElement& stanza, const Jid& own_jid);

// The same, or from a service under the server's domain. Users and room occupants are no services.
bool IsFromOwnServices(const XmlElement& stanza, const Jid& own_jid);

// From the one whom a request went `to`. Where that is empty or the own account, the server may
// answer for it, as it does for an address that is malformed.
bool IsFromAddressee(const XmlElement& stanza, std::string_view to, const Jid& own_jid);

}  // namespace xmpp
