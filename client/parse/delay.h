// When a stanza that comes late was first sent. Servers mark a stored or a relayed stanza with the
// older "x" element or the newer "delay", or both, and each writes its time in another form.

#pragma once

#include <string>

#include "xmpp/xml_element.h"

namespace client {

bool IsDelayed(const xmpp::XmlElement& stanza);

// The older form, "CCYYMMDDThh:mm:ss" in UTC, so that a host reads one form only. The older
// element's stamp is taken as it came; the newer one's is converted, and is empty when it is no
// valid time with its zone.
std::string DelayStamp(const xmpp::XmlElement& stanza);

}  // namespace client
