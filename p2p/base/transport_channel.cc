#include "p2p/base/transport_channel.h"

#include <utility>

namespace p2p {

TransportChannel::TransportChannel(std::string name, std::string session_type, SessionID session_id)
    : name_(std::move(name)),
      session_type_(std::move(session_type)),
      session_id_(std::move(session_id)) {}

void TransportChannel::SetAllocationOrder(const std::vector<int>& order) {
  {
    const std::lock_guard lock(mutex_);
    if (allocation_order_ == order) return;
    allocation_order_ = order;
  }
  RestartAllocation();
}

std::vector<int> TransportChannel::allocation_order() const {
  const std::lock_guard lock(mutex_);
  return allocation_order_;
}

std::string TransportChannel::carrier() const {
  const std::lock_guard lock(mutex_);
  return carrier_;
}

void TransportChannel::set_carrier(std::string carrier) {
  const std::lock_guard lock(mutex_);
  carrier_ = std::move(carrier);
}

bool TransportChannel::SetReadable(bool readable) {
  if (readable_.exchange(readable) == readable) return true;
  ReportStatistics();
  return ReadableChanged(this);
}

bool TransportChannel::SetWritable(bool writable) {
  if (writable_.exchange(writable) == writable) return true;
  ReportStatistics();
  return WritableChanged(this);
}

void TransportChannel::ClearState() {
  readable_ = false;
  writable_ = false;
}

}  // namespace p2p
