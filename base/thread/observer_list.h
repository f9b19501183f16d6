// Borrowed observers in the order of their arrival. It belongs to one thread, and an observer may
// add or remove any observer while it is being called.

#pragma once

#include <algorithm>
#include <vector>

namespace base {

template <typename Observer>
class ObserverList {
 public:
  bool empty() const { return observers_.empty(); }
  bool Contains(const Observer* observer) const {
    return std::find(observers_.begin(), observers_.end(), observer) != observers_.end();
  }

  // Ignores null, and one that is listed already.
  void Add(Observer* observer) {
    if (observer && !Contains(observer)) observers_.push_back(observer);
  }
  // False when it was not listed.
  bool Remove(Observer* observer) { return std::erase(observers_, observer) != 0; }
  void Clear() { observers_.clear(); }

  // Calls them in turn until `takes` gives true, and says whether it did.
  template <typename Function>
  bool Offer(Function takes) const {
    const std::vector<Observer*> listed = observers_;
    return std::any_of(listed.begin(), listed.end(),
                       [&](Observer* observer) { return Contains(observer) && takes(*observer); });
  }

  template <typename Function>
  void ForEach(Function call) const {
    Offer([&](Observer& observer) {
      call(observer);
      return false;
    });
  }

 private:
  std::vector<Observer*> observers_;
};

}  // namespace base
