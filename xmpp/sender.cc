#include "xmpp/sender.h"

#include "base/text/ascii.h"
#include "xmpp/constants.h"

namespace xmpp {
namespace {

// Servers write a node in lower case, however it was addressed.
bool SameAccount(const Jid& a, const Jid& b) {
  return a.Domain() == b.Domain() && base::EqualsIgnoreCase(a.Node(), b.Node());
}

}  // namespace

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

bool IsFromAddressee(const XmlElement& stanza, std::string_view to, const Jid& own_jid) {
  const Jid addressee(to);
  const std::string& from_text = stanza.Attr(QN_FROM);
  if (!addressee.IsValid() || SameAccount(addressee, own_jid)) {
    return IsFromOwnAccount(stanza, own_jid) || (!to.empty() && from_text == to);
  }
  // What has no sender comes from the server.
  const Jid from = stanza.HasAttr(QN_FROM) ? Jid(from_text) : Jid("", own_jid.Domain(), "");
  return SameAccount(from, addressee) && from.Resource() == addressee.Resource();
}

}  // namespace xmpp
