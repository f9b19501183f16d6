/*
 * Runs a network in memory on fake time: sockets are looked up in shared maps by id or bound
 * address, and a wait moves the clock to the next due event instead of sleeping. Sockets are made
 * by a factory for each address, the server's own by the one for address 0. The maps and the clock
 * are used without a lock; only the wake-up flag has a mutex, so that other threads can set it.
 */
#include "tests/support/virtual_socket_server.h"

#include <algorithm>

#include "tests/support/virtual_socket.h"

namespace test {
namespace {

using base::AsyncSocket;
using base::kForever;
using base::SocketType;

constexpr int kFirstFreePort = 49152;
constexpr int kFreePorts = 16384;

}  // namespace

std::unique_ptr<AsyncSocket> VirtualSocketServer::Host::CreateSocket(SocketType type) {
  return std::make_unique<VirtualSocket>(server_, type, ip_, /*silent=*/true);
}

std::unique_ptr<AsyncSocket> VirtualSocketServer::Host::CreateAsyncSocket(SocketType type) {
  return std::make_unique<VirtualSocket>(server_, type, ip_, /*silent=*/false);
}

VirtualSocketServer::VirtualSocketServer(FakeClock* clock, uint32_t seed)
    : VirtualNetwork(clock, seed) {}

std::unique_ptr<AsyncSocket> VirtualSocketServer::CreateSocket(SocketType type) {
  return host(0)->CreateSocket(type);
}

std::unique_ptr<AsyncSocket> VirtualSocketServer::CreateAsyncSocket(SocketType type) {
  return host(0)->CreateAsyncSocket(type);
}

base::SocketFactory* VirtualSocketServer::host(uint32_t ip) {
  // Nodes of a map stay where they are, so the returned pointer remains valid as more hosts are
  // added.
  return &hosts_.try_emplace(ip, this, ip).first->second;
}

bool VirtualSocketServer::Wait(int wait_ms, bool process_io) {
  const uint32_t end = clock().Now() + wait_ms;
  while (true) {
    if (process_io) RunDue();
    const int next = process_io ? GetDelay() : kForever;
    // A wake-up goes before the time limit and is used up here. It blocks only where neither a
    // limit nor an event could end the loop.
    if (TakeWakeUp(/*block=*/wait_ms == kForever && next == kForever)) return true;
    const int left = wait_ms == kForever ? next : base::TimeDiff(end, clock().Now());
    if (wait_ms != kForever && left <= 0) return true;
    // With 100 ms allowed and an event due in 30, the clock moves by 30, and the next pass runs
    // the event with 70 left.
    clock().Advance(next == kForever ? left : std::min(next, left));
  }
}

void VirtualSocketServer::WakeUp() {
  const std::lock_guard lock(mutex_);
  woken_ = true;
  wake_.notify_one();
}

bool VirtualSocketServer::TakeWakeUp(bool block) {
  std::unique_lock lock(mutex_);
  if (block) wake_.wait(lock, [this] { return woken_; });
  return std::exchange(woken_, false);
}

void VirtualSocketServer::ResetStreams(uint32_t ip) {
  for (const auto& [id, socket] : sockets_) {
    if (socket->GetLocalAddress().ip() == ip || socket->GetRemoteAddress().ip() == ip)
      socket->Reset();
  }
}

VirtualSocket* VirtualSocketServer::Find(uint64_t id) const {
  const auto found = sockets_.find(id);
  return found == sockets_.end() ? nullptr : found->second;
}

VirtualSocket* VirtualSocketServer::FindBound(SocketType type,
                                              const base::SocketAddress& address) const {
  // An exact binding wins over one to the any-address, 0.
  for (const uint32_t ip : {address.ip(), uint32_t{0}}) {
    const auto found = bindings_.find({type, {ip, address.port()}});
    if (found != bindings_.end()) return found->second;
  }
  return nullptr;
}

uint16_t VirtualSocketServer::FreePort(SocketType type, uint32_t ip) {
  while (true) {
    // Draws run from 49152 to 65535 and then start over, passing ports bound at `ip` or at the
    // any-address.
    const auto port = static_cast<uint16_t>(kFirstFreePort + ports_drawn_++ % kFreePorts);
    if (!FindBound(type, {ip, port})) return port;
  }
}

}  // namespace test
