// Composes the vCard that is published (XEP-0054).

#pragma once

#include "vorkatel/vcard_data.h"
#include "xmpp/xml_element.h"

namespace client {

// Without `with_picture` the photo's bytes are left out.
xmpp::XmlElement WriteVCard(const CVCardOperator& card, bool with_picture);

}  // namespace client
