// The host's relay servers, and for each recent session its own random order of them, so that
// sessions spread over the servers and a retry gets another one. Any thread may call it.

#pragma once

#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace p2p {

class RelayList {
 public:
  void Set(std::vector<std::string> servers);
  std::vector<std::string> Get() const;

  // The next server in turn for the session with this key; empty when it has none.
  std::string Next(const std::string& key);

 private:
  struct RelayRotation {
    std::string key;
    std::vector<std::string> servers;
  };

  RelayRotation& FindOrAddRotation(const std::string& key);

  mutable std::mutex mutex_;
  std::vector<std::string> servers_;
  std::deque<RelayRotation> rotations_;  // Newest first.
};

}  // namespace p2p
