// The in-memory socket server: UDP and TCP between any addresses that sockets care to bind, with
// the events and errors of the real one. Its Wait advances the fake clock instead of sleeping.
//
// It and its sockets belong to one thread, and it outlives them. Any thread may call WakeUp.

#pragma once

#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "base/net/socket_server.h"
#include "tests/support/virtual_network.h"

namespace test {

class VirtualSocket;

class VirtualSocketServer : public base::SocketServer, public VirtualNetwork {
 public:
  // Where the server's own sockets send from unless they bind an address: 10.255.0.1.
  static constexpr uint32_t kDefaultIP = 0x0AFF0001;

  explicit VirtualSocketServer(FakeClock* clock, uint32_t seed = 1);

  // Bound to the any-address, these receive what is sent to their port at every address. The
  // "blocking" kind is silent, but does not block.
  std::unique_ptr<base::AsyncSocket> CreateSocket(base::SocketType type) override;
  std::unique_ptr<base::AsyncSocket> CreateAsyncSocket(base::SocketType type) override;
  // Makes the sockets of one host, for which the any-address means `ip`.
  base::SocketFactory* host(uint32_t ip);

  // Without a limit and with nothing under way, it really waits for a WakeUp.
  bool Wait(int wait_ms, bool process_io) override;
  void WakeUp() override;

  // How much a stream takes that its peer has not read. Beyond it sends are short, then block.
  void set_stream_window(size_t bytes) { stream_window_ = bytes; }
  // Breaks every connection that has an end at `ip`, at both ends.
  void ResetStreams(uint32_t ip);
  size_t open_sockets() const { return sockets_.size(); }

 private:
  friend class VirtualSocket;

  using Binding = std::pair<base::SocketType, base::SocketAddress>;

  class Host : public base::SocketFactory {
   public:
    Host(VirtualSocketServer* server, uint32_t ip) : server_(server), ip_(ip) {}
    std::unique_ptr<base::AsyncSocket> CreateSocket(base::SocketType type) override;
    std::unique_ptr<base::AsyncSocket> CreateAsyncSocket(base::SocketType type) override;

   private:
    VirtualSocketServer* const server_;
    const uint32_t ip_;
  };

  VirtualSocket* Find(uint64_t id) const;
  VirtualSocket* FindBound(base::SocketType type, const base::SocketAddress& address) const;
  uint16_t FreePort(base::SocketType type, uint32_t ip);
  bool TakeWakeUp(bool block);

  std::map<uint32_t, Host> hosts_;
  std::map<uint64_t, VirtualSocket*> sockets_;
  std::map<Binding, VirtualSocket*> bindings_;
  uint64_t last_id_ = 0;
  uint32_t ports_drawn_ = 0;
  size_t stream_window_ = 64 * 1024;

  std::mutex mutex_;
  std::condition_variable wake_;
  bool woken_ = false;
};

}  // namespace test
