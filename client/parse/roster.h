// Reads lists of contacts.

#pragma once

#include "client/plugin.h"
#include "vorkatel/roster_data.h"
#include "xmpp/xml_element.h"

namespace client {

// Null when the query names no contact. `services` gives each its kind, and may leave it out.
RefPtr<CRosterItemOperator> ParseRoster(const xmpp::XmlElement& query,
                                        CRosterItemOperator::Mode mode, CJService& services);

RefPtr<CRosterItemOperator> ParseUserTypes(const xmpp::XmlElement& answer);

}  // namespace client
