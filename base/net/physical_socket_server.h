// The socket server over the operating system's sockets. One thread waits in it; any thread may
// wake it or create a socket. A socket may outlive its server, and then gets no more events.

#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "base/net/native_socket.h"
#include "base/net/socket_server.h"

namespace base {

class DispatcherSet;

class PhysicalSocketServer : public SocketServer {
 public:
  PhysicalSocketServer();
  ~PhysicalSocketServer() override;

  std::unique_ptr<AsyncSocket> CreateSocket(SocketType type) override;
  std::unique_ptr<AsyncSocket> CreateAsyncSocket(SocketType type) override;
  // Takes over a connected stream socket.
  std::unique_ptr<AsyncSocket> WrapSocket(NativeSocket socket);

  bool Wait(int wait_ms, bool process_io) override;
  // Costs a system call only when the waiter sleeps.
  void WakeUp() override;

 private:
  enum class Waiter { kAwake, kPolling, kResting, kWoken };

  bool ServeSockets(int wait_ms);
  void Rest(int wait_ms);
  bool Move(Waiter from, Waiter to) { return waiter_.compare_exchange_strong(from, to); }
  bool TakeWakeUp() { return waiter_.exchange(Waiter::kAwake) == Waiter::kWoken; }

  const std::shared_ptr<DispatcherSet> dispatchers_;
  std::atomic<Waiter> waiter_ = Waiter::kAwake;
  std::mutex rest_mutex_;
  std::condition_variable rest_ended_;
};

}  // namespace base
