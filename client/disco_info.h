// What service discovery (XEP-0030) found out about one of the server's services. A value, which
// travels to the network object as the payload of a message.

#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "base/thread/message.h"

namespace client {

struct DiscoInfoResult : base::MessageData {
  struct Identity {
    std::string category;
    std::string name;
    std::string type;
  };

  bool HasFeature(std::string_view feature) const {
    return std::find(features.begin(), features.end(), feature) != features.end();
  }

  // The first of that category, or null.
  const Identity* FindIdentity(std::string_view category) const {
    for (const Identity& identity : identities) {
      if (identity.category == category) return &identity;
    }
    return nullptr;
  }

  std::string jid;
  std::string name;
  std::vector<Identity> identities;
  std::vector<std::string> features;
};

}  // namespace client
