// Turns the answers to requests, and the server's pushes, into the host's events and failures. On
// the network object's thread.

#pragma once

#include "client/iq_kind.h"
#include "vorkatel/protocol_info.h"
#include "xmpp/xml_element.h"

namespace client {

class CJNetWork;

// `request` is the data object of the task that waited for it, or null.
void HandleIq(CJNetWork& network, const xmpp::XmlElement& element, IqKind kind, IqStatus status,
              CProtocolInfo* request);

}  // namespace client
