// What a parser makes of a stanza: an event for the host, with its data object.

#pragma once

#include <utility>

#include "vorkatel/protocol_info.h"
#include "vorkatel/ref_ptr.h"
#include "xmpp/constants.h"
#include "xmpp/xml_element.h"

namespace client {

struct Event {
  int number = 0;  // A JEvent, or 0 when there is nothing to report.
  RefPtr<CProtocolInfo> data;
};

// A new data object with the stanza's sender and recipient.
template <typename T, typename... Args>
RefPtr<T> MakeAddressed(const xmpp::XmlElement& stanza, Args&&... args) {
  RefPtr<T> object = MakeRef<T>(std::forward<Args>(args)...);
  object->m_from = stanza.Attr(xmpp::QN_FROM);
  object->m_to = stanza.Attr(xmpp::QN_TO);
  return object;
}

}  // namespace client
