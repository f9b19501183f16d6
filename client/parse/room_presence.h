// Reads the presence of the occupants of rooms and IM groups.

#pragma once

#include <optional>

#include "client/parse/event.h"
#include "vorkatel/ref_ptr.h"
#include "vorkatel/room_data.h"
#include "xmpp/xml_element.h"

namespace client {

bool IsRoomPresence(const xmpp::XmlElement& presence);

// What an IM group announces about itself and its members. Nothing for any other presence.
std::optional<Event> ParseGroupPresence(const xmpp::XmlElement& presence);

// Whether the user has just created the room, which now waits for its configuration.
bool AnnouncesNewRoom(const xmpp::XmlElement& presence);

// The room and the own nickname of a presence of ours that a room or IM group refused. Null for
// any other presence.
RefPtr<CRoomMemberInfo> ParseRoomRefusal(const xmpp::XmlElement& presence);

// An occupant came, changed status or left.
Event ParseOccupantPresence(const xmpp::XmlElement& presence);

}  // namespace client
