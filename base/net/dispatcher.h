// The sockets that one PhysicalSocketServer serves, and the poller that watches them. The server
// and its sockets share it. Its lock is never held while a socket signals, so slots may do
// anything.

#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <unordered_map>
#include <vector>

#include "base/net/poller.h"

namespace base {

// Turns a socket's readiness into its signals, on the waiting thread.
class Dispatcher {
 public:
  virtual void OnEvent(SocketEvents events, int error) = 0;
  // False while the socket holds its close back, because unread data remain.
  virtual bool CheckSignalClose() = 0;

 protected:
  ~Dispatcher() = default;
};

class DispatcherSet {
 public:
  // Null when the system refused one.
  Poller* poller() const { return poller_.get(); }

  // Returns a fresh id, never 0. Events find their dispatcher by it, so that one which was removed
  // or replaced after the poll gets none.
  uint32_t Add(Dispatcher* dispatcher);
  void Remove(uint32_t id);
  bool empty();

  // Has SignalCloses ask this dispatcher until it has signalled.
  void AddPendingClose(uint32_t id);
  // Whether any close was signalled.
  bool SignalCloses();
  void Deliver(std::span<const Readiness> ready);

 private:
  Dispatcher* Find(uint32_t id);

  const std::unique_ptr<Poller> poller_ = Poller::Create();

  std::mutex mutex_;
  std::unordered_map<uint32_t, Dispatcher*> dispatchers_;
  std::vector<uint32_t> pending_closes_;
  uint32_t last_id_ = 0;
};

}  // namespace base
