/*
 * Waits for socket events with epoll and reports them as Readiness entries. Watch registers a
 * descriptor together with a Tag packed into epoll's 64 bits of user data; Wait unpacks the tag
 * and lets Translate turn the flags into events and an error. An eventfd, registered by Start
 * under an id of its own, lets Interrupt end a Wait early. Create hands out a poller only once
 * Start has succeeded.
 */
#include "base/net/poller.h"

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <iterator>

#include "base/linux/winsock_error.h"

namespace base {
namespace {

// Reserved for the eventfd: Wait drops events with this id, so a socket watched under 0 would
// never be reported.
constexpr uint32_t kInterruptId = 0;

// What epoll hands back with each event, which spares a table of our own and its lock.
struct Tag {
  // The fields add up to 32 + 31 + 1 = 64 bits, the size that bit_cast needs to match epoll's u64.
  // A valid descriptor is never negative, so 31 bits hold it.
  uint32_t id;
  uint32_t descriptor : 31;
  uint32_t connecting : 1;
};

uint32_t ToEpoll(SocketEvents events) {
  uint32_t flags = 0;
  // Without EPOLLRDHUP the end of a stream would look like data.
  if (events & kReadEvent) flags |= EPOLLIN | EPOLLRDHUP;
  if (events & (kWriteEvent | kConnectEvent)) flags |= EPOLLOUT;
  if (events & kCloseEvent) flags |= EPOLLRDHUP;
  return flags;
}

int TakeError(int descriptor) {
  int error = 0;
  socklen_t size = sizeof(error);
  // Reading SO_ERROR also clears it, so the error can be fetched only once.
  getsockopt(descriptor, SOL_SOCKET, SO_ERROR, &error, &size);
  return ToWinsockError(error);
}

bool HasData(int descriptor) {
  NativeSocket borrowed(descriptor);
  const bool has_data = borrowed.HasData();
  // Takes the descriptor out of the wrapper again, as it still belongs to the caller.
  borrowed.Release();
  return has_data;
}

Readiness Translate(Tag tag, uint32_t flags) {
  Readiness ready = {.id = tag.id};
  if (flags & (EPOLLRDHUP | EPOLLHUP)) {
    ready.events = kCloseEvent;
    ready.error = TakeError(tag.descriptor);
    // Only a connection that once stood can be reset.
    const bool never_connected =
        tag.connecting && (flags & EPOLLHUP) && ready.error != SocketError::kReset;
    // A failed connect is reported as a close with its error alone, without the read and write
    // events that epoll may flag beside it.
    if (never_connected) return ready;
    if (HasData(tag.descriptor)) ready.events |= kReadEvent;
  } else if (flags & (EPOLLIN | EPOLLERR)) {
    // An error without a hang-up is a datagram socket's, and the next receive reports it.
    ready.events = kReadEvent;
  }
  if (flags & EPOLLOUT) ready.events |= tag.connecting ? kWriteEvent | kConnectEvent : kWriteEvent;
  return ready;
}

class EpollPoller : public Poller {
 public:
  ~EpollPoller() override {
    if (interrupt_ >= 0) close(interrupt_);
    if (epoll_ >= 0) close(epoll_);
  }

  // Edge-triggered, the eventfd reports every write and never has to be read.
  bool Start() {
    return Control(EPOLL_CTL_ADD, interrupt_, kInterruptId, EPOLLIN | EPOLLET, false);
  }

  bool Watch(NativeHandle handle, uint32_t id, SocketEvents before, SocketEvents events) override {
    // The caller passes the previous set: 0 to read adds, read to write modifies, read to 0
    // deletes.
    const int operation = before == 0 ? EPOLL_CTL_ADD : events == 0 ? EPOLL_CTL_DEL : EPOLL_CTL_MOD;
    return Control(operation, static_cast<int>(handle), id, ToEpoll(events),
                   events & kConnectEvent);
  }

  int Wait(int wait_ms, std::span<Readiness> ready) override {
    epoll_event events[kReadinessPerWait];
    // ready must not be empty, since epoll_wait rejects a room of 0.
    const int room = static_cast<int>(std::min(ready.size(), std::size(events)));
    const int count = epoll_wait(epoll_, events, room, wait_ms);
    // A signal counts as a wait without events.
    if (count < 0) return errno == EINTR ? 0 : -1;
    int filled = 0;
    for (const epoll_event& event : std::span(events).first(count)) {
      const Tag tag = std::bit_cast<Tag>(uint64_t{event.data.u64});
      if (tag.id != kInterruptId) ready[filled++] = Translate(tag, event.events);
    }
    return filled;
  }

  void Interrupt() override { eventfd_write(interrupt_, 1); }

 private:
  bool Control(int operation, int descriptor, uint32_t id, uint32_t flags, bool connecting) {
    // A modification replaces the whole tag, so a Watch without kConnectEvent also ends the
    // connecting state.
    const Tag tag = {id, static_cast<uint32_t>(descriptor), connecting};
    epoll_event event = {.events = flags, .data = {.u64 = std::bit_cast<uint64_t>(tag)}};
    return epoll_ctl(epoll_, operation, descriptor, &event) == 0;
  }

  // Either descriptor may be -1; epoll_ctl in Start then fails, and the destructor skips the
  // missing one.
  const int epoll_ = epoll_create1(EPOLL_CLOEXEC);
  const int interrupt_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
};

}  // namespace

std::unique_ptr<Poller> Poller::Create() {
  auto poller = std::make_unique<EpollPoller>();
  if (!poller->Start()) return nullptr;
  return poller;
}

}  // namespace base
