#include "base/net/async_socket_adapter.h"

namespace base {

AsyncSocketAdapter::AsyncSocketAdapter(std::unique_ptr<AsyncSocket> socket)
    : socket_(std::move(socket)) {
  socket_->SignalConnectEvent.Connect(this, &AsyncSocketAdapter::OnConnectEvent);
  socket_->SignalReadEvent.Connect(this, &AsyncSocketAdapter::OnReadEvent);
  socket_->SignalWriteEvent.Connect(this, &AsyncSocketAdapter::OnWriteEvent);
  socket_->SignalCloseEvent.Connect(this, &AsyncSocketAdapter::OnCloseEvent);
}

int AsyncSocketAdapter::Refuse(int error) {
  SetError(error);
  return -1;
}

}  // namespace base
