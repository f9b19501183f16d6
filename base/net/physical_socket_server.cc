#include "base/net/physical_socket_server.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "base/net/socket_dispatcher.h"
#include "base/thread/clock.h"

namespace base {
namespace {

// On the steady clock itself, since the system's wait takes real time whatever Time() says.
class Countdown {
 public:
  explicit Countdown(int ms) : ms_(ms < 0 ? kForever : ms) {
    if (ms_ > 0) end_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms_);
  }

  int ms() const { return ms_; }

  // False when the time is up.
  bool Update() {
    if (ms_ <= 0) return ms_ == kForever;
    const auto left = end_ - std::chrono::steady_clock::now();
    ms_ = std::max(0, static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count()));
    return ms_ > 0;
  }

 private:
  int ms_;
  std::chrono::steady_clock::time_point end_;
};

std::unique_ptr<AsyncSocket> Opened(std::unique_ptr<PhysicalSocket> socket, SocketType type) {
  if (!socket->Create(type)) return nullptr;
  return socket;
}

}  // namespace

PhysicalSocketServer::PhysicalSocketServer() : dispatchers_(std::make_shared<DispatcherSet>()) {}

PhysicalSocketServer::~PhysicalSocketServer() = default;

std::unique_ptr<AsyncSocket> PhysicalSocketServer::CreateSocket(SocketType type) {
  return Opened(std::make_unique<PhysicalSocket>(dispatchers_), type);
}

std::unique_ptr<AsyncSocket> PhysicalSocketServer::CreateAsyncSocket(SocketType type) {
  return Opened(std::make_unique<SocketDispatcher>(dispatchers_), type);
}

std::unique_ptr<AsyncSocket> PhysicalSocketServer::WrapSocket(NativeSocket socket) {
  const SocketAddress peer = socket.RemoteAddress();
  auto wrapped = std::make_unique<SocketDispatcher>(dispatchers_);
  if (!wrapped->Attach(std::move(socket), peer)) return nullptr;
  return wrapped;
}

bool PhysicalSocketServer::Wait(int wait_ms, bool process_io) {
  Countdown countdown(wait_ms);
  do {
    // Without a poller there are no sockets, and the thread can still serve its messages.
    if (!process_io || !dispatchers_->poller()) {
      Rest(countdown.ms());
    } else if (!ServeSockets(countdown.ms())) {
      return false;
    }
  } while (!TakeWakeUp() && countdown.Update());
  return true;
}

void PhysicalSocketServer::WakeUp() {
  const Waiter waiter = waiter_.exchange(Waiter::kWoken);
  if (waiter == Waiter::kPolling) dispatchers_->poller()->Interrupt();
  if (waiter == Waiter::kResting) {
    const std::lock_guard lock(rest_mutex_);
    rest_ended_.notify_one();
  }
}

bool PhysicalSocketServer::ServeSockets(int wait_ms) {
  // The slot of one close may have drained a socket whose own close was held back.
  if (dispatchers_->SignalCloses()) wait_ms = 0;

  // A waiter that is already woken still polls, or a stream of messages would starve the sockets.
  const bool sleeps = wait_ms != 0 && Move(Waiter::kAwake, Waiter::kPolling);
  if (!sleeps && dispatchers_->empty()) return true;
  Readiness ready[kReadinessPerWait];
  const int count = dispatchers_->poller()->Wait(sleeps ? wait_ms : 0, ready);
  if (sleeps) Move(Waiter::kPolling, Waiter::kAwake);

  if (count < 0) return false;
  dispatchers_->Deliver(std::span(ready).first(count));
  return true;
}

void PhysicalSocketServer::Rest(int wait_ms) {
  std::unique_lock lock(rest_mutex_);
  if (wait_ms == 0 || !Move(Waiter::kAwake, Waiter::kResting)) return;
  const auto woken = [this] { return waiter_ == Waiter::kWoken; };
  if (wait_ms == kForever) {
    rest_ended_.wait(lock, woken);
  } else {
    rest_ended_.wait_for(lock, std::chrono::milliseconds(wait_ms), woken);
  }
}

}  // namespace base
