// Reads the server's answers about accounts: private storage, privacy and the user directory.

#pragma once

#include "vorkatel/account_data.h"
#include "vorkatel/ref_ptr.h"
#include "xmpp/xml_element.h"

namespace client {

RefPtr<CPrivateOperator> ParseStorage(const xmpp::XmlElement& answer);

RefPtr<CPrivacyOperator> ParsePrivacyLists(const xmpp::XmlElement& answer);
// A push only blocks and unblocks.
RefPtr<CPrivacyOperator> ParsePrivacyPush(const xmpp::XmlElement& query);

// Of several users that were found, the last.
RefPtr<CUserTypeOperator> ParseFoundUser(const xmpp::XmlElement& answer);
RefPtr<CServiceOperator> ParseUserInfo(const xmpp::XmlElement& answer);

// The JContactRefusal in an error answer, or in its "error" element.
int ParseContactRefusal(const xmpp::XmlElement& element);

}  // namespace client
