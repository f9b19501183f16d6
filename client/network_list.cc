// The process's network objects, and the two exported functions that make and destroy them.

#include <algorithm>
#include <exception>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "base/thread/immortal.h"
#include "base/thread/native_thread.h"
#include "client/network.h"

namespace client {
namespace {

// Its lock is never held while an object is called, since that object's receivers may want it.
class NetworkList {
 public:
  IJNetWork* Add(std::unique_ptr<CJNetWork> network) {
    const std::lock_guard lock(mutex_);
    return live_.emplace_back(std::move(network)).get();
  }

  bool Destroy(IJNetWork* network) {
    std::unique_ptr<CJNetWork> doomed;  // Outlives the lock.
    const std::lock_guard lock(mutex_);
    if (live_.empty()) return !abandoned_.empty();
    const auto found = std::find_if(live_.begin(), live_.end(),
                                    [&](const auto& entry) { return entry.get() == network; });
    if (found == live_.end()) return true;
    doomed = std::move(*found);
    live_.erase(found);
    return true;
  }

  // The objects stay in memory, because the host's own static destructors may still call them.
  void AbandonAll() {
    std::unique_lock lock(mutex_);
    abandoned_ = std::exchange(live_, {});
    lock.unlock();
    for (const auto& network : abandoned_) network->Abandon();
  }

 private:
  std::mutex mutex_;
  std::vector<std::unique_ptr<CJNetWork>> live_;  // In the order of creation.
  std::vector<std::unique_ptr<CJNetWork>> abandoned_;
};

NetworkList& Networks() {
  static base::Immortal<NetworkList> networks;
  return *networks;
}

// With the first network object, so that it comes before the end of whatever the host has made by
// then, its receivers above all.
void PrepareForExit() {
  static std::once_flag once;
  std::call_once(once, [] { base::SetExitHook([] { Networks().AbandonAll(); }); });
}

}  // namespace
}  // namespace client

IJNetWork* CreateJNetWork() {
  try {
    auto network = std::make_unique<client::CJNetWork>();
    if (!network->thread().started()) return nullptr;
    client::PrepareForExit();
    return client::Networks().Add(std::move(network));
  } catch (const std::exception&) {
    return nullptr;
  }
}

bool DestroyJNetWork(IJNetWork* network) {
  if (!network) return true;
  // A thread cannot wait for its own end.
  if (network == client::CJNetWork::Current()) return false;
  return client::Networks().Destroy(network);
}
