#include "services/desktop/loopback_pair.h"

#include "base/io/log.h"

namespace services {
namespace {

constexpr int kBacklog = 5;

}  // namespace

bool LoopbackPair::Listen(base::SocketFactory& factory) {
  listener_ = factory.CreateAsyncSocket(base::SocketType::kStream);
  if (!listener_) return false;
  listener_->SignalReadEvent.Connect(this, [this](auto*) { OnAccept(); });
  return listener_->Bind({base::kLoopbackIP, 0}) == 0 && listener_->Listen(kBacklog) == 0;
}

bool LoopbackPair::Connect() {
  if (!far_end_.Open(base::SocketType::kStream).ok()) return false;
  if (!far_end_.Connect(address()).ok()) return false;
  far_address_ = far_end_.LocalAddress();
  return true;
}

void LoopbackPair::OnAccept() {
  base::SocketAddress caller;
  std::unique_ptr<base::AsyncSocket> accepted = listener_->Accept(&caller);
  if (!accepted) return;
  if (caller != far_address_) {
    LOG_LIMITED(kWarning) << "Turned a stranger away from a desktop pipe: " << caller.ToString();
    return;
  }
  listener_.reset();
  SignalAccepted(accepted);
}

}  // namespace services
