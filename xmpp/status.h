// One user's presence: read from a received stanza, or filled for one that is to be sent. A value.

#pragma once

#include <string>

#include "xmpp/jid.h"

namespace xmpp {

struct Status {
  // From kExtendedAway on, the user is there.
  enum class Show {
    kUnset = 0,
    kNone = 1,
    kExtendedAway = 2,
    kAway = 3,
    kDoNotDisturb = 4,
    kOnline = 5,
    kFreeForChat = 6,
    kInvisible = 7,
  };

  Jid jid;
  int priority = 0;
  Show show = Show::kUnset;
  std::string status;
  bool available = false;

  // These four never travel in a stanza.
  int error_code = 0;
  std::string error_text;
  bool flags[5] = {};
  std::string version;

  std::string stamp;  // When a delayed presence was sent.
  std::string local_address;
  std::string app_version;
  std::string app_type;
};

}  // namespace xmpp
