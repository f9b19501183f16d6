// The packet socket over a stream: each packet follows its length, a 16-bit big-endian number.
// It holds back at most one packet, and drops those that are sent while that one is still going
// out. SignalClose comes at most once.

#pragma once

#include <memory>
#include <vector>

#include "base/net/async_packet_socket.h"

namespace base {

class AsyncTCPSocket : public AsyncPacketSocket {
 public:
  explicit AsyncTCPSocket(std::unique_ptr<AsyncSocket> stream_socket);

  int Send(const void* data, size_t size) override;
  // Only to the connected peer.
  int SendTo(const void* data, size_t size, const SocketAddress& address) override;
  // Sends bytes without a length before them.
  int SendRaw(const void* data, size_t size);

 protected:
  // Delivers the whole packets, and leaves the rest at the front of `data` with its length in
  // `size`. False when a slot has destroyed this object.
  virtual bool ProcessInput(char* data, size_t* size);

 private:
  void Append(const void* data, size_t size);
  int Flush();
  int Fail(int error);
  void ReleaseIdleInput();

  void OnConnectEvent(AsyncSocket* socket);
  void OnReadEvent(AsyncSocket* socket);
  void OnWriteEvent(AsyncSocket* socket);
  void OnCloseEvent(AsyncSocket* socket, int error);

  // Each is held only while it holds bytes.
  std::unique_ptr<char[]> input_;
  size_t input_count_ = 0;
  std::vector<char> output_;
  bool close_signalled_ = false;
};

}  // namespace base
