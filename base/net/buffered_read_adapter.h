// The base of adapters that talk to a proxy or a relay before they let their user's data through.
//
// While it is buffering, incoming bytes go to ProcessInput, the user's sends and receives would
// block, and the socket counts as connecting. Owner and thread are as for any adapter.

#pragma once

#include <string>
#include <string_view>

#include "base/net/async_socket_adapter.h"

namespace base {

class BufferedReadAdapter : public AsyncSocketAdapter {
 public:
  int Send(const void* data, size_t size) override;
  int Recv(void* buffer, size_t size) override;
  int Close() override;
  SocketState GetState() const override;

 protected:
  explicit BufferedReadAdapter(std::unique_ptr<AsyncSocket> socket, size_t buffer_size = 1024);

  void OnReadEvent(AsyncSocket* socket) override;

  // Consumes what it understands of input().
  virtual void ProcessInput() = 0;

  // Connects the wrapped socket. Nothing of an earlier connection stays in the buffer.
  int ConnectWrapped(const SocketAddress& address, bool buffering = true);
  void SendHandshake(std::string_view bytes) { wrapped().Send(bytes.data(), bytes.size()); }

  std::string_view input() const { return buffer_; }
  void Consume(size_t count) { buffer_.erase(0, count); }

  // Gives the connection and the rest of the input to the user, who may destroy the adapter.
  void FinishHandshake();

 private:
  const size_t buffer_size_;
  std::string buffer_;
  bool buffering_ = false;
};

}  // namespace base
