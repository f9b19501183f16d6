// The channel that a session hands out before it knows which transport will carry it. Once bound to
// a working channel it forwards everything, and destroys that channel with itself.
//
// The session owns it, and binds and deletes it on the signaling thread, where options are set too.

#pragma once

#include <atomic>
#include <utility>
#include <vector>

#include "p2p/base/transport_channel_impl.h"

namespace p2p {

class TransportChannelProxy : public TransportChannel {
 public:
  using TransportChannel::TransportChannel;
  ~TransportChannelProxy() override;

  // At most once. Waits for the worker thread.
  void SetImplementation(TransportChannelImpl* impl);
  // Null before binding, and again if the transport has dropped the working channel.
  TransportChannelImpl* impl() const { return impl_; }

  int SendPacket(std::string_view packet) override;
  // Kept until binding; afterwards it waits for the worker thread.
  int SetOption(base::SocketOption option, int value) override;
  void RestartAllocation() override;
  void SetAllocationOrder(const std::vector<int>& order) override;
  int GetError() override;

 private:
  void Bind(TransportChannelImpl* impl);

  std::atomic<TransportChannelImpl*> impl_ = nullptr;
  std::vector<std::pair<base::SocketOption, int>> saved_options_;
};

}  // namespace p2p
