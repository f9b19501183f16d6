#include "base/net/socket_dispatcher.h"

#include "base/io/check.h"
#include "base/io/log.h"

namespace base {
namespace {

constexpr SocketEvents kAllEvents = kReadEvent | kWriteEvent | kConnectEvent | kCloseEvent;

// Datagrams offered for one poll: enough to spread its cost, too few to starve the thread's other
// work.
constexpr int kDatagramBurst = 16;

}  // namespace

bool SocketDispatcher::Register() {
  if (!dispatchers_->poller()) {
    SetError(SocketError::kTooManySockets);
    return false;
  }
  if (Note(native_.SetNonBlocking()) < 0) return false;
  id_ = dispatchers_->Add(this);
  const std::lock_guard lock(mutex_);
  retired_ = 0;
  return true;
}

int SocketDispatcher::Close() {
  if (id_ == 0) return 0;
  Retire(kAllEvents);
  dispatchers_->Remove(id_);
  id_ = 0;
  return PhysicalSocket::Close();
}

bool SocketDispatcher::DeferConnectFailure(int error) {
  Retire(kAllEvents);
  HoldClose(error);
  dispatchers_->poller()->Interrupt();
  return true;
}

void SocketDispatcher::OnEvent(SocketEvents events, int error) {
  events = SelectArmed(events);
  if (events & kConnectEvent) state_ = SocketState::kConnected;
  if (events & kCloseEvent) {
    // A connection that ended may still hold data to read, and may still be written to; a connect
    // that failed has nothing more to come.
    Retire(state_ == SocketState::kConnected ? kCloseEvent : kAllEvents);
    HoldClose(stream_error_ != SocketError::kNone ? stream_error_ : error);
  }
  if ((events & kReadEvent) && !EmitReads()) return;
  if ((events & kWriteEvent) && !Emit(kWriteEvent, SignalWriteEvent)) return;
  if (events & kConnectEvent) Emit(kConnectEvent, SignalConnectEvent);
}

bool SocketDispatcher::EmitReads() {
  for (int left = is_stream() ? 1 : kDatagramBurst; left > 0; --left) {
    last_receive_succeeded_ = false;
    if (!Emit(kReadEvent, SignalReadEvent)) return false;
    if (!last_receive_succeeded_) break;
  }
  return true;
}

bool SocketDispatcher::Emit(SocketEvents event, Signal<AsyncSocket*>& signal) {
  if (!Disarm(event)) return true;
  const uint32_t id = id_;
  return signal(this) && id_ == id;
}

void SocketDispatcher::HoldClose(int error) {
  close_error_ = error;
  dispatchers_->AddPendingClose(id_);
}

bool SocketDispatcher::CheckSignalClose() {
  // The close waits behind unread data, which reads that are still armed go on fetching.
  if (state_ == SocketState::kConnected && native_.HasData()) return false;
  // Writing goes on, for a peer that has closed only its own half.
  Retire(kReadEvent);
  SignalCloseEvent(this, close_error_);
  return true;
}

void SocketDispatcher::Arm(SocketEvents events) {
  const std::lock_guard lock(mutex_);
  armed_ |= events & ~retired_;
  // Keeps what is watched already, so that arming again what was just signalled costs nothing.
  Watch(watched_ | armed_);
}

bool SocketDispatcher::Disarm(SocketEvents events) {
  const std::lock_guard lock(mutex_);
  const bool was_armed = armed_ & events;
  armed_ &= ~events;
  return was_armed;
}

void SocketDispatcher::Retire(SocketEvents events) {
  const std::lock_guard lock(mutex_);
  retired_ |= events;
  armed_ &= ~events;
  Watch(armed_);
}

SocketEvents SocketDispatcher::SelectArmed(SocketEvents reported) {
  const std::lock_guard lock(mutex_);
  // A report in vain: now it is worth telling the poller to stop watching what nobody armed.
  if (reported & ~armed_) Watch(armed_);
  return reported & armed_;
}

// Each change that could break what the masks keep ends here: Disarm and Register only take away.
void SocketDispatcher::Watch(SocketEvents events) {
  DCHECK(ArmedIsLive());
  if (events != watched_) {
    if (!dispatchers_->poller()->Watch(native_.handle(), id_, watched_, events)) {
      LOG(kError) << "The system refuses to watch a socket";
      return;
    }
    watched_ = events;
  }
  DCHECK(ArmedIsWatched());
}

}  // namespace base
