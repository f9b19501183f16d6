/*
 * Records each connection on both sides, in the signal's list and in the receiver's `senders_`, so
 * that whichever goes first can cut itself out of the other. Emissions under way form a stack
 * through `outer_`, innermost first. While one exists, a cut only nulls the receiver, and the
 * entry is erased when the outermost emission ends.
 */
#include "base/thread/signal.h"

#include <algorithm>

namespace base {

void HasSlots::DisconnectAll() {
  while (!senders_.empty()) senders_.back()->Disconnect(this);
}

SignalBase::~SignalBase() {
  // Tells each emission still on the stack that the signal has gone, so that neither Next nor its
  // destructor touches it.
  for (; delivery_; delivery_ = delivery_->outer_) delivery_->signal_ = nullptr;
  DisconnectAll();
}

void SignalBase::Add(HasSlots* receiver, std::shared_ptr<void> slot) {
  connections_.push_back({receiver, std::move(slot)});
  receiver->senders_.push_back(this);
}

void SignalBase::Disconnect(HasSlots* receiver) {
  for (Connection& connection : connections_) {
    if (connection.receiver == receiver) Cut(connection);
  }
  Sweep();
}

void SignalBase::DisconnectAll() {
  for (Connection& connection : connections_) Cut(connection);
  Sweep();
}

bool SignalBase::connected() const {
  return std::any_of(connections_.begin(), connections_.end(),
                     [](const Connection& connection) { return connection.receiver != nullptr; });
}

void SignalBase::Cut(Connection& connection) {
  if (!connection.receiver) return;
  // Order carries no meaning here, so the last entry fills the gap.
  std::vector<SignalBase*>& senders = std::exchange(connection.receiver, nullptr)->senders_;
  *std::find(senders.rbegin(), senders.rend(), this) = senders.back();
  senders.pop_back();
}

void SignalBase::Sweep() {
  // A delivery walks the list by index, so it keeps its shape until the last one has ended.
  if (delivery_) return;
  std::erase_if(connections_, [](const Connection& connection) { return !connection.receiver; });
}

SignalBase::Delivery::Delivery(SignalBase* signal)
    : signal_(signal),
      outer_(std::exchange(signal->delivery_, this)),
      end_(signal->connections_.size()) {}

SignalBase::Delivery::~Delivery() {
  if (!signal_) return;
  signal_->delivery_ = outer_;
  signal_->Sweep();
}

std::shared_ptr<void> SignalBase::Delivery::Next() {
  while (signal_ && next_ < end_) {
    // Looked up afresh by index, since a slot that connects may reallocate the vector.
    const Connection& connection = signal_->connections_[next_++];
    if (connection.receiver) return connection.slot;
  }
  return nullptr;
}

}  // namespace base
