#include "xmpp/sender.h"

#include "xmpp/constants.h"

namespace xmpp {

bool IsFromOwnAccount(const XmlElement& stanza, const Jid& own_jid) {
  if (!stanza.HasAttr(QN_FROM)) return true;
  const Jid from(stanza.Attr(QN_FROM));
  if (!from.IsValid()) return false;
  return from.BareEquals(own_jid) || from == Jid("", own_jid.Domain(), "");
}

bool IsFromOwnServices(const XmlElement& stanza, const Jid& own_jid) {
  if (IsFromOwnAccount(stanza, own_jid)) return true;
  const Jid from(stanza.Attr(QN_FROM));
  return from.Node().empty() && from.Domain().ends_with("." + own_jid.Domain());
}

}  // namespace xmpp
