#include "client/sender.h"

#include "xmpp/constants.h"

namespace client {

bool IsFromOwnAccount(const xmpp::XmlElement& stanza, const xmpp::Jid& own_jid) {
  if (!stanza.HasAttr(xmpp::QN_FROM)) return true;
  const xmpp::Jid from(stanza.Attr(xmpp::QN_FROM));
  if (!from.IsValid()) return false;
  return from.BareEquals(own_jid) || from == xmpp::Jid("", own_jid.Domain(), "");
}

}  // namespace client
