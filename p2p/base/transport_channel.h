// The datagram channel to the peer that a session's users hold.
//
// Its signals fire on the worker thread, so connect and disconnect them there; only Destroyed is
// fired by the owner, on the owner's thread. Any thread may use the accessors, SendPacket, GetError
// and SetAllocationOrder.

#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "base/net/socket.h"
#include "base/net/socket_address.h"
#include "base/thread/signal.h"
#include "p2p/base/carrier.h"
#include "p2p/base/session_id.h"

namespace p2p {

class TransportChannel : public base::HasSlots {
 public:
  TransportChannel(std::string name, std::string session_type, SessionID session_id);

  // The bytes sent, or -1 with the reason in GetError.
  virtual int SendPacket(std::string_view packet) = 0;
  virtual int SetOption(base::SocketOption option, int value) = 0;
  virtual void RestartAllocation() {}
  // The order of the allocator's phases. A changed order calls RestartAllocation.
  virtual void SetAllocationOrder(const std::vector<int>& order);
  virtual int GetError() = 0;
  virtual void ReportStatistics() {}

  const std::string& name() const { return name_; }
  const std::string& session_type() const { return session_type_; }
  const SessionID& session_id() const { return session_id_; }
  bool readable() const { return readable_; }
  bool writable() const { return writable_; }
  bool prefer_relay() const { return true; }
  std::vector<int> allocation_order() const;
  // The peer's carrier.
  std::string carrier() const;
  void set_carrier(std::string carrier);

  base::Signal<TransportChannel*> ReadableChanged;
  base::Signal<TransportChannel*> WritableChanged;
  base::Signal<TransportChannel*, std::string_view> PacketReceived;
  base::Signal<TransportChannel*, const base::SocketAddress&> RouteChanged;
  base::Signal<TransportChannel*> Destroyed;

 protected:
  // False when a slot has destroyed the channel.
  bool SetReadable(bool readable);
  bool SetWritable(bool writable);
  // Neither readable nor writable, and nobody is told: for a destructor.
  void ClearState();

 private:
  const std::string name_;
  const std::string session_type_;
  const SessionID session_id_;
  std::atomic<bool> readable_ = false;
  std::atomic<bool> writable_ = false;

  mutable std::mutex mutex_;
  std::vector<int> allocation_order_;
  std::string carrier_ = kOtherCarrier;
};

}  // namespace p2p
