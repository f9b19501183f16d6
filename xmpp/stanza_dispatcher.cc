#include "xmpp/stanza_dispatcher.h"

namespace xmpp {

void StanzaDispatcher::Add(XmppStanzaHandler* handler, HandlerLevel level) {
  const Place place{level, ++last_serial_};
  handlers_.emplace(place, handler);
  places_.emplace(handler, place);
}

bool StanzaDispatcher::Remove(XmppStanzaHandler* handler) {
  const auto [first, last] = places_.equal_range(handler);
  if (first == last) return false;
  for (auto it = first; it != last; ++it) handlers_.erase(it->second);
  places_.erase(first, last);
  return true;
}

bool StanzaDispatcher::Dispatch(const XmlElement& stanza) {
  Place place{HandlerLevel::kPeek, 0};
  for (auto it = handlers_.upper_bound(place); it != handlers_.end();
       it = handlers_.upper_bound(place)) {
    place = it->first;
    if (it->second->HandleStanza(stanza) && place.first != HandlerLevel::kPeek) return true;
  }
  return false;
}

}  // namespace xmpp
