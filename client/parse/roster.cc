/*
 * Builds contact lists from a roster query and from an answer about user types. In both, m_present
 * records which attributes the server sent, so that a partial update need not wipe what is already
 * known. ParseRoster can return null, while ParseUserTypes always returns a list, which may be
 * empty.
 */
#include "client/parse/roster.h"

#include "client/constants.h"
#include "client/parse/fields.h"

namespace client {
namespace {

using xmpp::XmlElement;

RefPtr<CRosterItem> ParseContact(const XmlElement& item, int service_kind) {
  auto contact = MakeRef<CRosterItem>();
  // Sets the bit as a side effect of reading. A missing attribute leaves the bit clear although
  // the field is still assigned, so a field counts only together with its bit.
  const auto read = [&](const xmpp::QName& attribute, int bit) -> const std::string& {
    if (item.HasAttr(attribute)) contact->m_present |= bit;
    return item.Attr(attribute);
  };
  contact->m_jid = item.Attr(xmpp::QN_JID);
  contact->m_serviceKind = service_kind;
  contact->m_present |= JField::kServiceKind;
  contact->m_name = read(xmpp::QN_NAME, JField::kName);
  contact->m_nick = read(xmpp::QN_NICK, JField::kNick);
  contact->m_mood = read(QN_MOOD, JField::kMood);
  contact->m_avatar = read(QN_AVATAR, JField::kAvatar);
  contact->m_ask = CRosterItem::AskStrToInt(read(xmpp::QN_ASK, JField::kAsk));
  contact->m_subscription =
      CRosterItem::SubscriptionStrToInt(read(xmpp::QN_SUBSCRIPTION, JField::kSubscription));
  // Only the first group element is read, so m_groups gets at most one name here.
  if (const XmlElement* group = item.FirstNamed(xmpp::QN_ROSTER_GROUP)) {
    contact->m_groups.push_back(group->BodyText());
    contact->m_present |= JField::kGroups;
  }
  return contact;
}

}  // namespace

RefPtr<CRosterItemOperator> ParseRoster(const XmlElement& query, CRosterItemOperator::Mode mode,
                                        CJService& services) {
  RefPtr<CRosterItemOperator> roster;
  for (const XmlElement& item : query.Elements(xmpp::QN_ROSTER_ITEM)) {
    if (!item.HasAttr(xmpp::QN_JID)) continue;
    // Created at the first item with a JID, before its service is known. If three contacts are
    // named and all are left out below, the result is an empty list and not null.
    if (!roster) {
      roster = MakeRef<CRosterItemOperator>();
      roster->m_mode = mode;
    }
    // The domain of the contact's JID decides the kind, and a negative kind drops the contact.
    const int kind = services.GetServiceKind(std::string(DomainOf(item.Attr(xmpp::QN_JID))));
    // The temporary pointer is released at the end of this statement, so the list has to copy the
    // contact or hold a reference of its own.
    if (kind >= 0) roster->add(ParseContact(item, kind).get());
  }
  return roster;
}

RefPtr<CRosterItemOperator> ParseUserTypes(const XmlElement& answer) {
  auto users = MakeRef<CRosterItemOperator>();
  users->m_mode = CRosterItemOperator::kComplete;
  for (const XmlElement& item : Child(answer, QN_USERPROTYPE_QUERY).Elements(QN_USERPROTYPE_ITEM)) {
    CRosterItem user;
    user.m_jid = item.Attr(xmpp::QN_JID);
    // Without the attribute the contact is still listed, but its type stays unset and the bit
    // clear.
    if (item.HasAttr(xmpp::QN_TYPE)) {
      user.m_userType = CRosterItem::UserStrToInt(item.Attr(xmpp::QN_TYPE));
      user.m_present |= JField::kUserType;
    }
    users->add(user);
  }
  return users;
}

}  // namespace client
