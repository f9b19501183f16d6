// The key of a negotiated session. The initiator picks the id, so only the pair is unique.

#pragma once

#include <string>
#include <tuple>

namespace p2p {

struct SessionID {
  bool operator==(const SessionID& other) const = default;
  bool operator<(const SessionID& other) const {
    return std::tie(initiator, id) < std::tie(other.initiator, other.id);
  }

  std::string id;
  std::string initiator;  // A JID.
};

}  // namespace p2p
