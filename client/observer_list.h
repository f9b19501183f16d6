// The host's observers of one plug-in, borrowed, in the order of their attachment. The plug-in owns
// the list, on its thread.

#pragma once

#include <algorithm>
#include <vector>

#include "vorkatel/notifier.h"

namespace client {

class ObserverList {
 public:
  // Ignores null, and an observer that is listed already.
  void Add(IJMsgObserver* observer) {
    if (observer && !Contains(observer)) observers_.push_back(observer);
  }
  void Remove(IJMsgObserver* observer) { std::erase(observers_, observer); }

  // An observer may add and remove others, or itself.
  void Notify(int event, int code, void* data) const {
    for (IJMsgObserver* observer : std::vector(observers_)) {
      if (Contains(observer)) observer->OnNotify(event, code, data);
    }
  }

 private:
  bool Contains(IJMsgObserver* observer) const {
    return std::find(observers_.begin(), observers_.end(), observer) != observers_.end();
  }

  std::vector<IJMsgObserver*> observers_;
};

}  // namespace client
