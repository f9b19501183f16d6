// A socket that wraps another: it forwards every operation and emits its events as its own.
//
// It owns the wrapped socket, so the owner of the outermost adapter owns the whole stack. All of it
// belongs to the thread of the innermost socket.

#pragma once

#include <memory>

#include "base/net/async_socket.h"

namespace base {

class AsyncSocketAdapter : public AsyncSocket {
 public:
  explicit AsyncSocketAdapter(std::unique_ptr<AsyncSocket> socket);

  SocketAddress GetLocalAddress() const override { return socket_->GetLocalAddress(); }
  SocketAddress GetRemoteAddress() const override { return socket_->GetRemoteAddress(); }
  int Bind(const SocketAddress& address) override { return socket_->Bind(address); }
  int Connect(const SocketAddress& address) override { return socket_->Connect(address); }
  int Send(const void* data, size_t size) override { return socket_->Send(data, size); }
  int SendTo(const void* data, size_t size, const SocketAddress& address) override {
    return socket_->SendTo(data, size, address);
  }
  int Recv(void* buffer, size_t size) override { return socket_->Recv(buffer, size); }
  int RecvFrom(void* buffer, size_t size, SocketAddress* sender) override {
    return socket_->RecvFrom(buffer, size, sender);
  }
  int Listen(int backlog) override { return socket_->Listen(backlog); }
  std::unique_ptr<AsyncSocket> Accept(SocketAddress* peer) override {
    return socket_->Accept(peer);
  }
  int Close() override { return socket_->Close(); }
  int GetError() const override { return socket_->GetError(); }
  void SetError(int error) override { socket_->SetError(error); }
  SocketState GetState() const override { return socket_->GetState(); }
  int EstimateMTU(uint16_t* mtu) override { return socket_->EstimateMTU(mtu); }
  int SetOption(SocketOption option, int value) override {
    return socket_->SetOption(option, value);
  }

 protected:
  virtual void OnConnectEvent(AsyncSocket* /*socket*/) { SignalConnectEvent(this); }
  virtual void OnReadEvent(AsyncSocket* /*socket*/) { SignalReadEvent(this); }
  virtual void OnWriteEvent(AsyncSocket* /*socket*/) { SignalWriteEvent(this); }
  virtual void OnCloseEvent(AsyncSocket* /*socket*/, int error) { SignalCloseEvent(this, error); }

  AsyncSocket& wrapped() const { return *socket_; }

  // Sets the error and returns -1.
  int Refuse(int error);

 private:
  const std::unique_ptr<AsyncSocket> socket_;
};

}  // namespace base
