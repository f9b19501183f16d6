#include "tests/client/describe.h"

#include <type_traits>

namespace test {
namespace {

// A value as text, which is empty for an empty one.

std::string Text(const std::string& text) { return text; }

template <typename Number>
std::string Text(Number number) requires std::is_scalar_v<Number> {
  return std::to_string(static_cast<int>(number));
}

std::string Text(const CReason& reason) { return reason.code() + ":" + reason.m_text; }
std::string Text(const CPrivateItem& item) { return item.m_name + ":" + item.m_value; }
std::string Text(const RefPtr<CRosterItem>& item) { return Describe(*item); }

std::string Text(const tagPicInfo& p) {
  return Text(p.type) + ":" + Text(p.lStart) + ":" + Text(p.lEnd) + ":" + p.value;
}

std::string Text(const XNotifyRecord& r) {
  return r.m_group + "|" + r.m_user + "|" + r.m_time + "|" + r.m_priority + "|" + r.m_tags + "|" +
         r.m_content + "|" + r.m_media + "|" + r.m_id;
}

std::string Text(const CPhoto& photo) {
  return photo.m_type + "|" + photo.m_extVal + "|" + Text(photo.m_length);
}

std::string Text(const CStringVec& values) {
  std::string text;
  for (const auto& [key, value] : values.m_pairs) text += "[" + key + ":" + value + "]";
  return text;
}

template <typename List>
std::string Text(const List& list) requires requires {
  list.begin();
}
{
  std::string text;
  for (const auto& entry : list) text += "[" + Text(entry) + "]";
  return text;
}

void AddIfSet(std::string& text, const char* name, const std::string& value,
              const std::string& blank) {
  if (value != blank) text += std::string(text.empty() ? "" : " ") + name + "=" + value;
}

}  // namespace

#define F(name) AddIfSet(text, #name, Text(actual->m_##name), Text(blank.m_##name))
#define DESCRIBE(Class, ...)                                      \
  if (const auto* actual = dynamic_cast<const Class*>(&object)) { \
    const Class blank;                                            \
    __VA_ARGS__;                                                  \
    return #Class "{" + text + "}";                               \
  }

std::string Describe(const CProtocolInfo& object) {
  std::string text;
  DESCRIBE(CMessageOperator, F(source), F(type), F(senderKind), F(from), F(to), F(body), F(stamp),
           F(subject), F(name), F(normalNotice), F(hasImage), F(surveyTopic), F(surveyUrl),
           F(values), F(error), F(cc), F(picInfos));
  DESCRIBE(CChatStateOperator, F(from), F(to), F(state));
  DESCRIBE(CBexVoiceOperator, F(from), F(to), F(channel), F(result));
  DESCRIBE(CComunitryOperator, F(from), F(to), F(channel), F(groupName), F(result));
  DESCRIBE(SOffLineFileOperator, F(from), F(to), F(body), F(fileId), F(fileName), F(fileUrl),
           F(token), F(blocks));
  DESCRIBE(CXNotifyOperator, F(items));
  DESCRIBE(CStatusOperator, F(jid), F(status), F(localAddress), F(appVersion), F(appType), F(show));
  DESCRIBE(CSubcribeOperator, F(message), F(from), F(to), F(kind), F(nick), F(avatar), F(mood));
  DESCRIBE(CBasicdataOperator, F(from), F(to), F(nick), F(avatar), F(mood), F(photoHash), F(ext),
           F(productStatus), F(present));
  DESCRIBE(CRoomMemberInfo, F(jid), F(roomNick), F(roomJid), F(nick), F(avatar), F(status), F(show),
           F(affiliation), F(role), F(notInRoom));
  DESCRIBE(CRoomBaseInfo, F(roomJid), F(roomName), F(extra));
  DESCRIBE(CRoomCfgOperator, F(roomJid), F(roomName), F(allowInvites), F(publicRoom),
           F(persistentRoom), F(membersOnly), F(maxUsers));
  DESCRIBE(CKickOperator, F(from), F(to), F(nick), F(reason));
  DESCRIBE(CInviteOperator, F(from), F(to), F(jid), F(reason), F(password), F(chatType));
  DESCRIBE(CQueryRoomOperator, F(from), F(to), F(roomName));
  DESCRIBE(CRequisitionOperator, F(from), F(to), F(applicant), F(nick), F(avatar), F(mood),
           F(message), F(password));
  DESCRIBE(CAuthorizeOperator, F(from), F(to), F(applicant), F(result), F(nick), F(avatar), F(mood),
           F(message));
  DESCRIBE(CJoinGroupOperator, F(groupJid), F(to), F(auth), F(jid), F(roomNick), F(affiliation),
           F(role), F(joinMode), F(nick), F(avatar), F(mood));
  DESCRIBE(CExitGroupOperator, F(from), F(to), F(jid), F(reason));
  DESCRIBE(CChangeManagerOperator, F(from), F(to), F(jid), F(reason), F(actor), F(role));
  DESCRIBE(CDestroyGroupOperator, F(from), F(to), F(jid), F(reason), F(resource), F(confirmed));
  DESCRIBE(CPropertyIMGroupOperator, F(from), F(to), F(property));
  DESCRIBE(CPropertyMemberOperator, F(from), F(to), F(jid));
  DESCRIBE(CMicroOperator, F(from), F(to), F(action), F(jid), F(nick), F(actor), F(type));
  DESCRIBE(CRosterItem, F(jid), F(name), F(nick), F(avatar), F(mood), F(subscription), F(ask),
           F(show), F(userType), F(serviceKind), F(present), F(groups));
  DESCRIBE(CRosterItemOperator, F(mode), F(items));
  DESCRIBE(CVCardOperator, F(requestId), F(jid), F(fields), F(photo), F(fullRequest));
  DESCRIBE(CPrivateOperator, F(items));
  DESCRIBE(CPrivacyOperator, F(block), F(allow), F(invisible), F(none));
  DESCRIBE(CUserTypeOperator, F(jid), F(nick), F(avatar), F(mood), F(account), F(userType),
           F(condition));
  DESCRIBE(CServiceOperator, F(jid), F(productStatus));
  return "another object";
}

std::string Describe(const Report& report) {
  if (report.object) return report.Title() + " " + Describe(*report.object);
  const bool is_reason = report.kind == Report::kFailure && report.value != 0;
  return report.Title() + (is_reason ? " reason " + std::to_string(report.value) : "");
}

std::string Describe(const std::vector<Report>& reports) {
  std::string text;
  for (const Report& report : reports) text += (text.empty() ? "" : "; ") + Describe(report);
  return text;
}

}  // namespace test
