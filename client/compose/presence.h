// Composes the presences that go to the server, to contacts and to rooms.

#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "vorkatel/presence_data.h"
#include "xmpp/status.h"
#include "xmpp/xml_element.h"

namespace client {

// An empty type is left out.
xmpp::XmlElement PresenceTo(std::string_view to, std::string_view type = {});

// The own status, with the host application's version and type.
xmpp::XmlElement TranslateStatus(const xmpp::Status& status);

xmpp::XmlElement ComposeBasicData(const CBasicdataOperator& profile);

// Nothing for an unknown kind.
std::optional<xmpp::XmlElement> ComposeSubscription(const CSubcribeOperator& subscription);

enum class RoomPresenceKind { kEnter = 1, kStatus = 2, kLeave = 3 };

// What a presence of the kind kStatus says besides the show value.
struct RoomProfile {
  std::string status;
  std::string nick;
  std::string avatar;
};

// `occupant` is the room's JID with the own nickname as its resource.
xmpp::XmlElement ComposeRoomPresence(RoomPresenceKind kind, std::string_view id,
                                     std::string_view occupant, xmpp::Status::Show show,
                                     const RoomProfile& profile);

}  // namespace client
