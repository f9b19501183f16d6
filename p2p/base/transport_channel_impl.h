// A working channel, as its transport drives it. The transport owns it, and creates, calls and
// deletes it on the worker thread. It never sees XML: the transport reads and writes that.

#pragma once

#include "p2p/base/candidate.h"
#include "p2p/base/transport_channel.h"

namespace p2p {

class Transport;

class TransportChannelImpl : public TransportChannel {
 public:
  using TransportChannel::TransportChannel;

  virtual Transport* GetTransport() = 0;
  virtual void Connect() = 0;
  // Drops every path and starts over. Any thread may call this one.
  virtual void Reset() = 0;
  virtual void OnSignalingReady() = 0;
  // One of the peer's candidates, which has passed the transport's checks.
  virtual void OnCandidate(const Candidate& candidate) = 0;

  base::Signal<> SignalingRequested;
  // One of our candidates, to be sent to the peer.
  base::Signal<TransportChannelImpl*, const Candidate&> CandidateReady;
};

}  // namespace p2p
