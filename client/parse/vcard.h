// Reads the answer to a request for a vCard.

#pragma once

#include <string>

#include "vorkatel/ref_ptr.h"
#include "vorkatel/vcard_data.h"
#include "xmpp/xml_element.h"

namespace client {

// An answer without a sender is about `own_jid`. One without a vCard gives only its JID and id.
RefPtr<CVCardOperator> ParseVCard(const xmpp::XmlElement& answer, const std::string& own_jid);

}  // namespace client
