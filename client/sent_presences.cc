#include "client/sent_presences.h"

#include <algorithm>
#include <utility>

namespace client {

void SentPresences::NoteOwn(OwnPresence presence) {
  if (own_.size() == kOwnRemembered) own_.pop_front();
  own_.push_back(std::move(presence));
}

std::optional<OwnPresence> SentPresences::TakeOwn(std::string_view id) {
  const auto found = std::find_if(own_.begin(), own_.end(),
                                  [&](const OwnPresence& presence) { return presence.id == id; });
  if (found == own_.end()) return std::nullopt;
  OwnPresence presence = std::move(*found);
  own_.erase(found);
  return presence;
}

void SentPresences::NoteRoom(std::string_view room) {
  if (!room.empty()) rooms_.emplace(room);
}

bool SentPresences::AddressedRoom(std::string_view room) const { return rooms_.contains(room); }

void SentPresences::Clear() {
  own_.clear();
  rooms_.clear();
}

}  // namespace client
