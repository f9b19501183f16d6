// The rooms that the host has asked to enter, kept for the case that one turns out to be new and
// must be configured. The network object owns the list, on its thread.

#pragma once

#include <map>
#include <string>

#include "base/text/ascii.h"
#include "vorkatel/ref_ptr.h"
#include "vorkatel/room_data.h"

namespace client {

// By the room's JID, which the server spells in lower case however the host wrote it.
using RoomList = std::map<std::string, RefPtr<CCreateRoomOperator>, base::LessIgnoreCase>;

}  // namespace client
