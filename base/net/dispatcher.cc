#include "base/net/dispatcher.h"

namespace base {

uint32_t DispatcherSet::Add(Dispatcher* dispatcher) {
  const std::lock_guard lock(mutex_);
  while (true) {
    if (++last_id_ != 0 && dispatchers_.emplace(last_id_, dispatcher).second) return last_id_;
  }
}

void DispatcherSet::Remove(uint32_t id) {
  const std::lock_guard lock(mutex_);
  dispatchers_.erase(id);
}

bool DispatcherSet::empty() {
  const std::lock_guard lock(mutex_);
  return dispatchers_.empty();
}

void DispatcherSet::AddPendingClose(uint32_t id) {
  const std::lock_guard lock(mutex_);
  pending_closes_.push_back(id);
}

bool DispatcherSet::SignalCloses() {
  std::vector<uint32_t> ids;
  {
    const std::lock_guard lock(mutex_);
    ids.swap(pending_closes_);
  }
  bool signalled = false;
  for (const uint32_t id : ids) {
    Dispatcher* const dispatcher = Find(id);
    if (!dispatcher) continue;
    if (dispatcher->CheckSignalClose()) {
      signalled = true;
    } else {
      AddPendingClose(id);
    }
  }
  return signalled;
}

void DispatcherSet::Deliver(std::span<const Readiness> ready) {
  for (const Readiness& entry : ready) {
    if (Dispatcher* const dispatcher = Find(entry.id)) {
      dispatcher->OnEvent(entry.events, entry.error);
    }
  }
}

Dispatcher* DispatcherSet::Find(uint32_t id) {
  const std::lock_guard lock(mutex_);
  const auto found = dispatchers_.find(id);
  return found == dispatchers_.end() ? nullptr : found->second;
}

}  // namespace base
