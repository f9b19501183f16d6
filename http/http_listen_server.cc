#include "http/http_listen_server.h"

#include <utility>

#include "base/io/socket_stream.h"

namespace base {
namespace {

constexpr int kBacklog = 5;

}  // namespace

HttpListenServer::HttpListenServer(std::unique_ptr<AsyncSocket> listener)
    : listener_(std::move(listener)) {
  listener_->SignalReadEvent.Connect(this, &HttpListenServer::OnReadEvent);
}

int HttpListenServer::Listen(const SocketAddress& address) {
  if (listener_->Bind(address) != 0 || listener_->Listen(kBacklog) != 0) {
    return listener_->GetError();
  }
  return 0;
}

bool HttpListenServer::GetAddress(SocketAddress* address) const {
  *address = listener_->GetLocalAddress();
  return *address != SocketAddress();
}

void HttpListenServer::OnReadEvent(AsyncSocket* listener) {
  if (std::unique_ptr<AsyncSocket> socket = listener->Accept(nullptr)) {
    HandleConnection(std::make_unique<SocketStream>(std::move(socket)));
  }
}

}  // namespace base
