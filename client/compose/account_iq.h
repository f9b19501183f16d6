// Composes the requests about the own account and the user directory. `id` is the stanza's.

#pragma once

#include <string_view>

#include "vorkatel/account_data.h"
#include "vorkatel/roster_data.h"
#include "vorkatel/vcard_data.h"
#include "xmpp/xml_element.h"

namespace client {

xmpp::XmlElement ComposeRosterRequest(std::string_view id);
xmpp::XmlElement ComposeRosterChange(const CRosterItemOperator& change, std::string_view id);
xmpp::XmlElement ComposeGroupDeletion(const CDelGroupOperator& group, std::string_view id);
xmpp::XmlElement ComposeGroupRenaming(const CRenameGroupOperator& group, std::string_view id);

// An id that the object names goes before `id`.
xmpp::XmlElement ComposeVCardRequest(const CVCardOperator& card, std::string_view id);
// An empty `to` stands for the own account.
xmpp::XmlElement ComposeVCardPublication(const CVCardOperator& card, std::string_view id,
                                         std::string_view to, bool with_unchanged_picture);

xmpp::XmlElement ComposeStorageRead(std::string_view id);
// The items' names must be XML names.
xmpp::XmlElement ComposeStorageWrite(const CPrivateOperator& storage, std::string_view id);

xmpp::XmlElement ComposePrivacyRequest(std::string_view id);
xmpp::XmlElement ComposeBlockList(const CPrivacyOperator& lists, std::string_view id,
                                  std::string_view own_jid);

xmpp::XmlElement ComposeUserSearch(const CUserTypeOperator& search, std::string_view id);
xmpp::XmlElement ComposeUserTypesRequest(const CRosterItemOperator& users, std::string_view id);
xmpp::XmlElement ComposeUserInfoRequest(const CServiceOperator& user, std::string_view id);

}  // namespace client
