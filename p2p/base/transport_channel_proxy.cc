#include "p2p/base/transport_channel_proxy.h"

#include "p2p/base/transport.h"

namespace p2p {

TransportChannelProxy::~TransportChannelProxy() {
  if (TransportChannelImpl* bound = impl())
    bound->GetTransport()->DestroyChannel(std::string(bound->name()));
}

void TransportChannelProxy::SetImplementation(TransportChannelImpl* impl) {
  impl->GetTransport()->RunOnWorker([&] { Bind(impl); });
}

void TransportChannelProxy::Bind(TransportChannelImpl* impl) {
  impl_ = impl;
  impl->ReadableChanged.Connect(this, [this](auto* source) { SetReadable(source->readable()); });
  impl->WritableChanged.Connect(this, [this](auto* source) { SetWritable(source->writable()); });
  impl->PacketReceived.Connect(this, [this](auto*, auto packet) { PacketReceived(this, packet); });
  impl->RouteChanged.Connect(this, [this](auto*, auto& remote) { RouteChanged(this, remote); });
  impl->Destroyed.Connect(this, [this](auto*) { impl_ = nullptr; });
  for (const auto& [option, value] : std::exchange(saved_options_, {})) {
    impl->SetOption(option, value);
  }
  // An initiator's channel connects while the answer is on its way, and may have found a path.
  SetReadable(impl->readable());
  SetWritable(impl->writable());
}

int TransportChannelProxy::SendPacket(std::string_view packet) {
  TransportChannelImpl* bound = impl();
  return bound ? bound->SendPacket(packet) : -1;
}

int TransportChannelProxy::SetOption(base::SocketOption option, int value) {
  TransportChannelImpl* bound = impl();
  if (!bound) {
    saved_options_.emplace_back(option, value);
    return 0;
  }
  int result = 0;
  bound->GetTransport()->RunOnWorker([&] { result = bound->SetOption(option, value); });
  return result;
}

void TransportChannelProxy::RestartAllocation() {
  if (TransportChannelImpl* bound = impl()) bound->Reset();
}

void TransportChannelProxy::SetAllocationOrder(const std::vector<int>& order) {
  if (TransportChannelImpl* bound = impl()) bound->SetAllocationOrder(order);
}

int TransportChannelProxy::GetError() {
  TransportChannelImpl* bound = impl();
  return bound ? bound->GetError() : base::SocketError::kWouldBlock;
}

}  // namespace p2p
