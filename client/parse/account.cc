#include "client/parse/account.h"

#include <span>

#include "client/constants.h"
#include "client/parse/fields.h"
#include "vorkatel/events.h"
#include "vorkatel/roster_data.h"

namespace client {
namespace {

using xmpp::XmlElement;
using PrivacyType = TProtocolBase::ePrivacyType;

constexpr int kNotFoundCode = 404;
constexpr int kNotAllowedCode = 405;

struct PrivacyList {
  std::string_view name;
  PrivacyType type;
};

constexpr PrivacyList kPushedLists[] = {{STR_NONE, PrivacyType::kNone},
                                        {"block", PrivacyType::kBlock}};
constexpr PrivacyList kAllLists[] = {
    {STR_NONE, PrivacyType::kNone},
    {"block", PrivacyType::kBlock},
    {"allow", PrivacyType::kAllow},
    {STR_INVISIBLE, PrivacyType::kInvisible},
};

RefPtr<CPrivacyOperator> ParsePrivacy(const XmlElement& query, std::span<const PrivacyList> known) {
  auto lists = MakeRef<CPrivacyOperator>();
  for (const XmlElement& item : query.Elements()) {
    for (const auto& [name, type] : known) {
      if (item.Attr(xmpp::QN_TYPE) == name) lists->add(item.Attr(xmpp::QN_JID), type);
    }
  }
  return lists;
}

}  // namespace

RefPtr<CPrivateOperator> ParseStorage(const XmlElement& answer) {
  const XmlElement& values = Child(Child(answer, QN_PRIVATE_QUERY), QN_BEX_PRIVATE_TAMU_BEX);
  auto storage = MakeRef<CPrivateOperator>();
  for (const XmlElement& value : values.Elements()) {
    CPrivateItem& item = storage->m_items.emplace_back();
    item.m_name = value.Name().LocalPart();
    item.m_value = value.BodyText();
  }
  return storage;
}

RefPtr<CPrivacyOperator> ParsePrivacyLists(const XmlElement& answer) {
  return ParsePrivacy(Child(answer, QN_DOVA_PRIVACY_QUERY), kAllLists);
}

RefPtr<CPrivacyOperator> ParsePrivacyPush(const XmlElement& query) {
  return ParsePrivacy(query, kPushedLists);
}

RefPtr<CUserTypeOperator> ParseFoundUser(const XmlElement& answer) {
  const XmlElement& query = Child(answer, QN_FINDUSER_QUERY);
  const XmlElement& condition = Child(query, QN_FINDUSER_COND);
  auto user = MakeRef<CUserTypeOperator>();
  user->m_account = condition.Attr(condition.HasAttr(QN_ACCOUNT) ? QN_ACCOUNT : QN_UID);
  for (const XmlElement& item : query.Elements(QN_FINDUSER_ITEM)) {
    user->m_jid = item.Attr(xmpp::QN_JID);
    user->m_nick = item.Attr(xmpp::QN_NICK);
    user->m_mood = item.Attr(QN_MOOD);
    user->m_avatar = item.Attr(QN_AVATAR);
    user->m_userType = CRosterItem::UserStrToInt(item.Attr(xmpp::QN_TYPE));
  }
  return user;
}

RefPtr<CServiceOperator> ParseUserInfo(const XmlElement& answer) {
  const XmlElement& item = FirstChild(FirstChild(answer));
  auto info = MakeRef<CServiceOperator>(NumberAttr(item, QN_PRODUCTSTATUS));
  info->m_jid = item.Attr(xmpp::QN_JID);
  return info;
}

int ParseContactRefusal(const XmlElement& element) {
  const XmlElement& error =
      element.Name() == xmpp::QN_ERROR ? element : Child(element, xmpp::QN_ERROR);
  const int code = NumberAttr(error, xmpp::QN_CODE);
  if (code == kNotFoundCode) return JContactRefusal::kNotFound;
  const bool at_limit = Child(error, QN_DOVA_ERROR_DESC).Attr(QN_PLAIN_ERROR) == "sub_out_limit";
  return code == kNotAllowedCode && at_limit ? JContactRefusal::kLimitReached
                                             : JContactRefusal::kOther;
}

}  // namespace client
