// What this connection's presences went to, so that a presence of type "error" is believed only as
// the refusal of one of ours, and names the one that it refuses.
//
// Accepted presences are never answered, so the own ones are remembered in a short ring, by the id
// that a server sends back with its refusal. The network object owns it, on the XMPP thread, and
// forgets it all as a connection starts.

#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "base/text/ascii.h"

namespace client {

struct OwnPresence {
  std::string id;
  int show;  // A JShow.
  std::string status;
};

class SentPresences {
 public:
  // Refusals come a round trip late; more changes of status than this in between are not expected.
  static constexpr size_t kOwnRemembered = 8;

  void NoteOwn(OwnPresence presence);
  // The own presence of that id, once: a refusal answers it, and it is forgotten.
  std::optional<OwnPresence> TakeOwn(std::string_view id);

  // By the bare JID of the room or group, as in "den@rooms.example.org".
  void NoteRoom(std::string_view room);
  bool AddressedRoom(std::string_view room) const;

  void Clear();

 private:
  std::deque<OwnPresence> own_;
  // Grows only with the host's own commands.
  std::set<std::string, base::LessIgnoreCase> rooms_;
};

}  // namespace client
