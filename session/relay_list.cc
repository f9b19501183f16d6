#include "session/relay_list.h"

#include <algorithm>
#include <utility>

#include "base/text/random.h"

namespace p2p {
namespace {

constexpr size_t kMaxRotations = 10;

}  // namespace

void RelayList::Set(std::vector<std::string> servers) {
  const std::lock_guard lock(mutex_);
  servers_ = std::move(servers);
}

std::vector<std::string> RelayList::Get() const {
  const std::lock_guard lock(mutex_);
  return servers_;
}

std::string RelayList::Next(const std::string& key) {
  const std::lock_guard lock(mutex_);
  std::vector<std::string>& servers = FindOrAddRotation(key).servers;
  if (servers.empty()) return {};
  std::rotate(servers.begin(), servers.begin() + 1, servers.end());
  return servers.back();
}

RelayList::RelayRotation& RelayList::FindOrAddRotation(const std::string& key) {
  for (RelayRotation& rotation : rotations_) {
    if (rotation.key == key) return rotation;
  }
  for (size_t i = 1; i < servers_.size(); ++i) {
    std::swap(servers_[i], servers_[base::CreateRandomId() % (i + 1)]);
  }
  if (rotations_.size() == kMaxRotations) rotations_.pop_back();
  rotations_.push_front({key, servers_});
  return rotations_.front();
}

}  // namespace p2p
