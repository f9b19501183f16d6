#include "vorkatel/room_data.h"

#include "protocol/copyable.h"
#include "protocol/names.h"

namespace {

constexpr std::string_view kAffiliations[] = {"none", "owner", "admin", "member", "outcast"};
constexpr std::string_view kRoles[] = {"none", "moderator", "participant", "visitor"};
constexpr std::string_view kFormFields[] = {
    "FORM_TYPE",
    "muc#roomconfig_roomname",
    "muc#roomconfig_allowinvites",
    "muc#roomconfig_maxusers",
    "muc#roomconfig_publicroom",
    "muc#roomconfig_persistentroom",
    "muc#roomconfig_membersonly",
};

}  // namespace

VORKATEL_DEFINE_VALUE(CCreateRoomOperator);
VORKATEL_DEFINE_VALUE(CRoomMemberInfo);
VORKATEL_DEFINE_VALUE(CRoomBaseInfo);
VORKATEL_DEFINE_VALUE(CRequestRoomCfgOperator);
VORKATEL_DEFINE_VALUE(CRoomCfgOperator);
VORKATEL_DEFINE_VALUE(CKickOperator);
VORKATEL_DEFINE_VALUE(CInviteOperator);
VORKATEL_DEFINE_VALUE(CQueryRoomOperator);
VORKATEL_DEFINE_VALUE(CAudioNotifyOperator);

std::string CRoomMemberInfo::ConvertAffiliationToStr(eAffiliation affiliation) {
  return protocol::NameOf(kAffiliations, affiliation);
}

TProtocolBase::eAffiliation CRoomMemberInfo::ConvertStrToAffiliation(const std::string& text) {
  return protocol::ValueOfAnyCase(kAffiliations, text, eAffiliation::kNone);
}

std::string CRoomMemberInfo::ConvertRoleToStr(eRole role) { return protocol::NameOf(kRoles, role); }

TProtocolBase::eRole CRoomMemberInfo::ConvertStrToRole(const std::string& text) {
  return protocol::ValueOfAnyCase(kRoles, text, eRole::kNone);
}

std::string CRoomCfgOperator::RoomConfigValueToStr(eRoomConfigValue field) {
  return protocol::NameOf(kFormFields, field);
}
