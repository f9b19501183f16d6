// All sockets share one Winsock event, so the system's limit of 64 objects in a wait is no limit
// here.

#include "base/net/poller.h"

#include <deque>
#include <iterator>
#include <map>
#include <mutex>

#include "base/win32/winsock.h"

namespace base {
namespace {

constexpr long kNetworkEvents = FD_READ | FD_WRITE | FD_ACCEPT | FD_CONNECT | FD_CLOSE;

struct Watched {
  uint32_t id = 0;
  // Winsock records an event once, and may have done so when nobody was listening. For those that
  // are newly watched, the socket itself is asked.
  SocketEvents to_probe = 0;
};

SocketEvents Probe(SOCKET socket, SocketEvents events) {
  if (events == 0) return 0;
  fd_set readable = {1, {socket}};
  fd_set writable = readable;
  timeval at_once = {};
  if (select(0, &readable, &writable, nullptr, &at_once) <= 0) return 0;
  return events & ((readable.fd_count ? kReadEvent : 0) | (writable.fd_count ? kWriteEvent : 0));
}

// Wine records a reset as an orderly close, and owns up only to a sender.
int CloseError(SOCKET socket, int recorded) {
  if (recorded != 0) return recorded;
  return send(socket, "", 0, 0) != 0 && WSAGetLastError() == WSAECONNRESET ? WSAECONNRESET : 0;
}

Readiness TakeEvents(SOCKET socket, Watched* watched) {
  Readiness ready = {watched->id, Probe(socket, std::exchange(watched->to_probe, 0))};
  WSANETWORKEVENTS record = {};
  WSAEnumNetworkEvents(socket, nullptr, &record);
  if (record.lNetworkEvents & FD_CONNECT) {
    if (const int error = record.iErrorCode[FD_CONNECT_BIT]) return {ready.id, kCloseEvent, error};
    ready.events |= kConnectEvent | kWriteEvent;
  }
  if (record.lNetworkEvents & (FD_READ | FD_ACCEPT)) ready.events |= kReadEvent;
  if (record.lNetworkEvents & FD_WRITE) ready.events |= kWriteEvent;
  if (record.lNetworkEvents & FD_CLOSE) {
    ready.events |= kCloseEvent;
    ready.error = CloseError(socket, record.iErrorCode[FD_CLOSE_BIT]);
    if (!win32::HasUnreadBytes(socket)) ready.events &= ~kReadEvent;
  }
  return ready;
}

class EventPoller : public Poller {
 public:
  bool valid() const { return activity_ && interrupt_; }

  bool Watch(NativeHandle handle, uint32_t id, SocketEvents before, SocketEvents events) override {
    const auto socket = static_cast<SOCKET>(handle);
    const std::lock_guard lock(mutex_);
    if (events == 0) {
      sockets_.erase(socket);
      WSAEventSelect(socket, nullptr, 0);
      return true;
    }
    // Once and for all events, because selecting anew wipes what has been recorded.
    if (before == 0 && WSAEventSelect(socket, activity_.get(), kNetworkEvents) != 0) return false;
    Watched& watched = sockets_[socket];
    watched.id = id;
    // Nothing holds before the connection stands.
    if (!(events & kConnectEvent) || before != 0) watched.to_probe |= events & ~before;
    if (watched.to_probe != 0) SetEvent(activity_.get());
    return true;
  }

  int Wait(int wait_ms, std::span<Readiness> ready) override {
    if (backlog_.empty()) {
      const HANDLE events[] = {activity_.get(), interrupt_.get()};
      const DWORD result = WSAWaitForMultipleEvents(std::size(events), events, FALSE,
                                                    wait_ms < 0 ? WSA_INFINITE : wait_ms, FALSE);
      if (result == WSA_WAIT_FAILED) return -1;
      if (result == WSA_WAIT_EVENT_0) Collect();
    }
    size_t filled = 0;
    for (; filled < ready.size() && !backlog_.empty(); backlog_.pop_front()) {
      ready[filled++] = backlog_.front();
    }
    return static_cast<int>(filled);
  }

  void Interrupt() override { SetEvent(interrupt_.get()); }

 private:
  void Collect() {
    const std::lock_guard lock(mutex_);
    // First, so that what happens during the walk ends the next wait.
    ResetEvent(activity_.get());
    for (auto& [socket, watched] : sockets_) {
      const Readiness ready = TakeEvents(socket, &watched);
      if (ready.events != 0) backlog_.push_back(ready);
    }
  }

  const win32::Handle activity_{CreateEventW(nullptr, /*manual reset*/ TRUE, FALSE, nullptr)};
  const win32::Handle interrupt_{CreateEventW(nullptr, /*manual reset*/ FALSE, FALSE, nullptr)};
  std::deque<Readiness> backlog_;  // The waiting thread's.

  std::mutex mutex_;
  std::map<SOCKET, Watched> sockets_;
};

}  // namespace

std::unique_ptr<Poller> Poller::Create() {
  auto poller = std::make_unique<EventPoller>();
  if (!poller->valid()) return nullptr;
  return poller;
}

}  // namespace base
