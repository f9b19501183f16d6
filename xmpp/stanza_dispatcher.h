// The stanza handlers of one engine, by level and then by age.
//
// A burst of commands registers a task for each, so adding and removing must not depend on how many
// there are. Handlers may come and go during a dispatch without another missing its turn.

#pragma once

#include <cstdint>
#include <map>
#include <unordered_map>
#include <utility>

#include "xmpp/xmpp_engine.h"

namespace xmpp {

class StanzaDispatcher {
 public:
  void Add(XmppStanzaHandler* handler, HandlerLevel level);
  // Every registration of `handler`. False when it had none.
  bool Remove(XmppStanzaHandler* handler);
  // True when a handler took the stanza.
  bool Dispatch(const XmlElement& stanza);

 private:
  using Place = std::pair<HandlerLevel, uint64_t>;

  std::map<Place, XmppStanzaHandler*> handlers_;
  std::unordered_multimap<XmppStanzaHandler*, Place> places_;
  uint64_t last_serial_ = 0;
};

}  // namespace xmpp
