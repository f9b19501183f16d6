// Reads the IQs of rooms and IM groups.

#pragma once

#include "vorkatel/group_data.h"
#include "vorkatel/ref_ptr.h"
#include "vorkatel/room_data.h"
#include "xmpp/xml_element.h"

namespace client {

RefPtr<CKickOperator> ParseKickError(const xmpp::XmlElement& answer);
RefPtr<CQueryRoomOperator> ParseRoomInfo(const xmpp::XmlElement& answer);
RefPtr<CDestroyGroupOperator> ParseDestroyAnswer(const xmpp::XmlElement& answer);
RefPtr<CMicroOperator> ParseMicrophone(const xmpp::XmlElement& iq);

}  // namespace client
