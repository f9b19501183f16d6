// A socket that carries whole packets, and may lose some. It owns the socket that it wraps and runs
// on that socket's thread. A slot may destroy it.

#pragma once

#include <memory>
#include <utility>

#include "base/net/async_socket.h"

namespace base {

class AsyncPacketSocket : public HasSlots {
 public:
  explicit AsyncPacketSocket(std::unique_ptr<AsyncSocket> socket) : socket_(std::move(socket)) {}

  virtual SocketAddress GetLocalAddress() const { return socket_->GetLocalAddress(); }
  virtual SocketAddress GetRemoteAddress() const { return socket_->GetRemoteAddress(); }
  virtual int Bind(const SocketAddress& address) { return socket_->Bind(address); }
  virtual int Connect(const SocketAddress& address) { return socket_->Connect(address); }
  virtual int Send(const void* data, size_t size) { return socket_->Send(data, size); }
  virtual int SendTo(const void* data, size_t size, const SocketAddress& address) {
    return socket_->SendTo(data, size, address);
  }
  virtual int Close() { return socket_->Close(); }
  virtual int SetOption(SocketOption option, int value) {
    return socket_->SetOption(option, value);
  }
  virtual int GetError() const { return socket_->GetError(); }
  virtual void SetError(int error) { socket_->SetError(error); }
  bool IsBlocking() const { return IsBlockingError(GetError()); }

  // The bytes, valid only during the call; their number; the sender; this socket.
  Signal<const char*, size_t, const SocketAddress&, AsyncPacketSocket*> SignalReadPacket;
  // Only packet sockets over a stream emit these two.
  Signal<AsyncPacketSocket*> SignalConnect;
  Signal<AsyncPacketSocket*, int> SignalClose;

 protected:
  AsyncSocket& socket() const { return *socket_; }

 private:
  const std::unique_ptr<AsyncSocket> socket_;
};

}  // namespace base
