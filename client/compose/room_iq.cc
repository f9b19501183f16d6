#include "client/compose/room_iq.h"

#include "client/compose/fields.h"
#include "client/constants.h"

namespace client {
namespace {

using xmpp::XmlElement;
using ConfigValue = TProtocolBase::eRoomConfigValue;

struct FormField {
  ConfigValue name;
  const char* type;
  std::string CRoomCfgOperator::*value;
};

constexpr FormField kFormFields[] = {
    {ConfigValue::kRoomName, "text-single", &CRoomCfgOperator::m_roomName},
    {ConfigValue::kAllowInvites, "boolean", &CRoomCfgOperator::m_allowInvites},
    {ConfigValue::kMaxUsers, "list-single", &CRoomCfgOperator::m_maxUsers},
    {ConfigValue::kPublicRoom, "boolean", &CRoomCfgOperator::m_publicRoom},
    {ConfigValue::kPersistentRoom, "boolean", &CRoomCfgOperator::m_persistentRoom},
    {ConfigValue::kMembersOnly, "boolean", &CRoomCfgOperator::m_membersOnly},
};

XmlElement RoomIq(std::string_view id, std::string_view room, std::string_view type) {
  XmlElement iq(xmpp::QN_IQ);
  iq.AddAttr(xmpp::QN_ID, id).AddAttr(xmpp::QN_TO, room).AddAttr(xmpp::QN_TYPE, type);
  return iq;
}

XmlElement GroupIq(std::string_view group, std::string_view id,
                   std::optional<std::string_view> from = std::nullopt) {
  XmlElement iq(xmpp::QN_IQ);
  if (from) iq.AddAttr(xmpp::QN_FROM, *from);
  iq.AddAttr(xmpp::QN_TO, group).AddAttr(xmpp::QN_ID, id).AddAttr(xmpp::QN_TYPE, xmpp::STR_SET);
  return iq;
}

void AddField(XmlElement& form, std::string_view name, std::string_view type,
              std::string_view value) {
  form.AddChild(xmpp::QN_XDATA_FIELD)
      .AddAttr(xmpp::QN_VAR, name)
      .AddAttr(xmpp::QN_TYPE, type)
      .AddTextChild(xmpp::QN_XDATA_VALUE, value);
}

XmlElement& AddConfigurationForm(XmlElement& iq) {
  XmlElement& form = AddExtension(AddExtension(iq, xmpp::QN_MUC_OWNER_QUERY), xmpp::QN_XDATA_X);
  form.AddAttr(xmpp::QN_TYPE, xmpp::STR_SUBMIT);
  AddField(form, xmpp::STR_FORM_TYPE, xmpp::STR_HIDDEN, xmpp::NS_MUC_ROOMCONFIG);
  return form;
}

XmlElement& AddAdminItem(XmlElement& iq) {
  return AddExtension(iq, xmpp::QN_MUC_ADMIN_QUERY).AddChild(xmpp::QN_MUC_ADMIN_ITEM);
}

}  // namespace

XmlElement ComposeRoomFormRequest(const CRequestRoomCfgOperator& room, std::string_view id) {
  XmlElement iq = RoomIq(id, room.m_to, xmpp::STR_GET);
  AddExtension(iq, xmpp::QN_MUC_OWNER_QUERY);
  return iq;
}

XmlElement ComposeRoomConfiguration(const CRoomCfgOperator& room, std::string_view id) {
  XmlElement iq = RoomIq(id, room.m_roomJid, xmpp::STR_SET);
  XmlElement& form = AddConfigurationForm(iq);
  for (const auto& [name, type, value] : kFormFields) {
    const std::string& text = room.*value;
    if (!text.empty()) AddField(form, CRoomCfgOperator::RoomConfigValueToStr(name), type, text);
  }
  return iq;
}

XmlElement ComposeKick(const CKickOperator& kick, std::string_view id) {
  XmlElement iq = RoomIq(id, kick.m_to, xmpp::STR_SET);
  AddAdminItem(iq)
      .AddAttr(xmpp::QN_NICK, kick.m_nick)
      .AddAttr(xmpp::QN_ROLE, STR_NONE)
      .AddTextChild(xmpp::QN_MUC_ADMIN_REASON, kick.m_reason);
  return iq;
}

XmlElement ComposeRoomInfoRequest(const CQueryRoomOperator& room, std::string_view id) {
  XmlElement iq = RoomIq(id, room.m_to, xmpp::STR_GET);
  AddExtension(iq, xmpp::QN_DISCO_INFO_QUERY);
  return iq;
}

// Here and for a member's voice, the group server expects the reason beside the item.
XmlElement ComposeMemberRank(const CChangeManagerOperator& member, std::string_view id) {
  XmlElement iq = GroupIq(member.m_to, id);
  XmlElement& query = AddExtension(iq, xmpp::QN_MUC_OWNER_QUERY);
  query.AddChild(QN_MUC_OWNER_ITEM)
      .AddAttr(xmpp::QN_AFFILIATION, CChangeManagerOperator::IntConvertStr(member.m_role))
      .AddAttr(xmpp::QN_JID, member.m_jid);
  query.AddTextChild(QN_MUC_OWNER_REASON, member.m_reason);
  return iq;
}

XmlElement ComposeMemberRemoval(const CExitGroupOperator& member, std::string_view id) {
  XmlElement iq = GroupIq(member.m_to, id);
  AddAdminItem(iq)
      .AddAttr(xmpp::QN_JID, member.m_jid)
      .AddAttr(xmpp::QN_AFFILIATION, STR_NONE)
      .AddTextChild(xmpp::QN_MUC_ADMIN_REASON, member.m_reason);
  return iq;
}

XmlElement ComposeMemberVoice(const CStopSpeakOperator& member, std::string_view id) {
  XmlElement iq = GroupIq(member.m_to, id, member.m_from);
  XmlElement& query = AddExtension(iq, xmpp::QN_MUC_ADMIN_QUERY);
  query.AddChild(xmpp::QN_MUC_ADMIN_ITEM)
      .AddAttr(xmpp::QN_NICK, member.m_nick)
      .AddAttr(xmpp::QN_ROLE, CRoomMemberInfo::ConvertRoleToStr(member.m_role));
  query.AddTextChild(xmpp::QN_MUC_ADMIN_REASON, member.m_reason);
  return iq;
}

XmlElement ComposeGroupDestruction(const CDestroyGroupOperator& group, std::string_view id) {
  XmlElement iq = GroupIq(group.m_to, id);
  AddExtension(iq, xmpp::QN_MUC_OWNER_QUERY)
      .AddChild(QN_MUC_OWNER_DESTROY)
      .AddAttr(xmpp::QN_JID, group.m_jid)
      .AddTextChild(QN_MUC_OWNER_REASON, group.m_reason);
  return iq;
}

XmlElement ComposeGroupProperty(const CPropertyIMGroupOperator& group, std::string_view id) {
  XmlElement iq = GroupIq(group.m_to, id);
  AddConfigurationForm(iq);
  AddExtension(iq, QN_DOVA_GROUP_X)
      .AddAttr(QN_CHANGE_PROPERTY, std::to_string(group.m_property))
      .AddAttr(xmpp::QN_TYPE, STR_GROUP_SERVER_UPDATE);
  return iq;
}

}  // namespace client
