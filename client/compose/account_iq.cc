#include "client/compose/account_iq.h"

#include "client/compose/fields.h"
#include "client/compose/vcard.h"
#include "client/constants.h"

namespace client {
namespace {

using xmpp::XmlElement;

// The queries in the server's own namespaces lead with the id.
XmlElement IdFirstIq(std::string_view id, std::string_view type) {
  XmlElement iq(xmpp::QN_IQ);
  iq.AddAttr(xmpp::QN_ID, id).AddAttr(xmpp::QN_TYPE, type);
  return iq;
}

void AddContact(XmlElement& query, const CRosterItem& contact) {
  XmlElement& item = query.AddChild(xmpp::QN_ROSTER_ITEM).AddAttr(xmpp::QN_NAME, contact.m_name);
  AddOptionalAttr(item, xmpp::QN_NICK, contact.m_nick);
  AddOptionalAttr(item, QN_AVATAR, contact.m_avatar);
  AddOptionalAttr(item, QN_MOOD, contact.m_mood);
  item.AddAttr(xmpp::QN_JID, contact.m_jid);
  for (const std::string& group : contact.m_groups) item.AddTextChild(xmpp::QN_ROSTER_GROUP, group);
}

void WriteRosterItems(XmlElement& query, const CRosterItemOperator& change) {
  using Roster = CRosterItemOperator;
  for (const RefPtr<CRosterItem>& contact : change.m_items) {
    if (!contact) continue;
    if (change.m_mode == Roster::kRemove) {
      query.AddChild(xmpp::QN_ROSTER_ITEM)
          .AddAttr(xmpp::QN_SUBSCRIPTION, xmpp::STR_REMOVE)
          .AddAttr(xmpp::QN_JID, contact->m_jid);
    } else if (change.m_mode == Roster::kSet || change.m_mode == Roster::kPushed) {
      AddContact(query, *contact);
    }
  }
}

XmlElement& AddGroupAction(XmlElement& iq, std::string_view action, std::string_view group) {
  return AddExtension(iq, QN_ROSTERGROUP_QUERY)
      .AddChild(QN_ROSTERGROUP_ITEM)
      .AddAttr(xmpp::QN_ACTION, action)
      .AddAttr(xmpp::QN_NAME, group);
}

XmlElement& AddStorage(XmlElement& iq) {
  return AddExtension(AddExtension(iq, QN_PRIVATE_QUERY), QN_BEX_PRIVATE_TAMU_BEX);
}

}  // namespace

XmlElement ComposeRosterRequest(std::string_view id) {
  XmlElement iq = IqTo(xmpp::STR_GET, kOwnServer, id);
  AddExtension(iq, xmpp::QN_ROSTER_QUERY);
  return iq;
}

XmlElement ComposeRosterChange(const CRosterItemOperator& change, std::string_view id) {
  XmlElement iq = IqTo(xmpp::STR_SET, kOwnServer, id);
  WriteRosterItems(AddExtension(iq, xmpp::QN_ROSTER_QUERY), change);
  return iq;
}

XmlElement ComposeGroupDeletion(const CDelGroupOperator& group, std::string_view id) {
  XmlElement iq = IdFirstIq(id, xmpp::STR_SET);
  AddGroupAction(iq, "delete", group.m_group);
  return iq;
}

XmlElement ComposeGroupRenaming(const CRenameGroupOperator& group, std::string_view id) {
  XmlElement iq = IdFirstIq(id, xmpp::STR_SET);
  AddGroupAction(iq, "update", group.m_oldName).AddAttr(QN_NEWNAME, group.m_newName);
  return iq;
}

XmlElement ComposeVCardRequest(const CVCardOperator& card, std::string_view id) {
  XmlElement iq = IqTo(xmpp::STR_GET, card.m_jid, card.m_requestId.empty() ? id : card.m_requestId);
  XmlElement& vcard = AddExtension(iq, xmpp::QN_VCARD);
  if (!card.m_fullRequest) vcard.AddChild(xmpp::QN_VCARD_PHOTO).AddChild(QN_VCARD_EXTVAL);
  return iq;
}

XmlElement ComposeVCardPublication(const CVCardOperator& card, std::string_view id,
                                   std::string_view to, bool with_unchanged_picture) {
  XmlElement iq = IqTo(xmpp::STR_SET, to, id);
  iq.AddElement(WriteVCard(card, with_unchanged_picture || !card.m_photo.m_unchanged));
  return iq;
}

XmlElement ComposeStorageRead(std::string_view id) {
  XmlElement iq = IqTo(xmpp::STR_GET, kOwnServer, id);
  AddStorage(iq);
  return iq;
}

XmlElement ComposeStorageWrite(const CPrivateOperator& storage, std::string_view id) {
  XmlElement iq = IqTo(xmpp::STR_SET, kOwnServer, id);
  XmlElement& values = AddStorage(iq);
  for (const CPrivateItem& item : storage.m_items) {
    values.AddTextChild(xmpp::QName(NS_BEX_PRIVATE, item.m_name), item.m_value);
  }
  return iq;
}

XmlElement ComposePrivacyRequest(std::string_view id) {
  XmlElement iq = IqTo(xmpp::STR_GET, kOwnServer, id);
  AddExtension(iq, QN_DOVA_PRIVACY_QUERY);
  return iq;
}

XmlElement ComposeBlockList(const CPrivacyOperator& lists, std::string_view id,
                            std::string_view own_jid) {
  XmlElement iq = IqTo(xmpp::STR_SET, kOwnServer, id);
  if (lists.m_block.empty()) return iq;
  iq.AddAttr(xmpp::QN_FROM, own_jid);
  XmlElement& block = AddExtension(iq, QN_BLOCKING_BLOCK);
  for (const std::string& jid : lists.m_block) {
    block.AddChild(QN_BLOCKING_ITEM).AddAttr(xmpp::QN_JID, jid);
  }
  return iq;
}

XmlElement ComposeUserSearch(const CUserTypeOperator& search, std::string_view id) {
  const bool by_user_id = search.m_condition == TProtocolBase::eUseCondition::kByUserId;
  XmlElement iq = IdFirstIq(id, xmpp::STR_GET);
  AddExtension(iq, QN_FINDUSER_QUERY)
      .AddChild(QN_FINDUSER_COND)
      .AddAttr(by_user_id ? QN_UID : QN_ACCOUNT, search.m_account);
  return iq;
}

XmlElement ComposeUserTypesRequest(const CRosterItemOperator& users, std::string_view id) {
  XmlElement iq = IdFirstIq(id, xmpp::STR_GET);
  XmlElement& query = AddExtension(iq, QN_USERPROTYPE_QUERY);
  for (const RefPtr<CRosterItem>& user : users.m_items) {
    if (user) query.AddChild(QN_USERPROTYPE_ITEM).AddAttr(xmpp::QN_JID, user->m_jid);
  }
  return iq;
}

XmlElement ComposeUserInfoRequest(const CServiceOperator& user, std::string_view id) {
  XmlElement iq = IqTo(xmpp::STR_GET, kOwnServer, id);
  AddExtension(iq, QN_USERXINFO_QUERY)
      .AddChild(QN_USERXINFO_ITEM)
      .AddAttr(xmpp::QN_JID, user.m_jid);
  return iq;
}

}  // namespace client
