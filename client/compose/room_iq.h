// Composes the requests that administer rooms and IM groups (XEP-0045). `id` is the stanza's.

#pragma once

#include <string_view>

#include "vorkatel/group_data.h"
#include "vorkatel/room_data.h"
#include "xmpp/xml_element.h"

namespace client {

xmpp::XmlElement ComposeRoomFormRequest(const CRequestRoomCfgOperator& room, std::string_view id);
xmpp::XmlElement ComposeRoomConfiguration(const CRoomCfgOperator& room, std::string_view id);
xmpp::XmlElement ComposeKick(const CKickOperator& kick, std::string_view id);
xmpp::XmlElement ComposeRoomInfoRequest(const CQueryRoomOperator& room, std::string_view id);

xmpp::XmlElement ComposeMemberRank(const CChangeManagerOperator& member, std::string_view id);
xmpp::XmlElement ComposeMemberRemoval(const CExitGroupOperator& member, std::string_view id);
xmpp::XmlElement ComposeMemberVoice(const CStopSpeakOperator& member, std::string_view id);
xmpp::XmlElement ComposeGroupDestruction(const CDestroyGroupOperator& group, std::string_view id);
xmpp::XmlElement ComposeGroupProperty(const CPropertyIMGroupOperator& group, std::string_view id);

}  // namespace client
