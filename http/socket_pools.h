// Two pools that make their streams from the sockets of a factory, which they borrow. They belong
// to the factory's thread.

#pragma once

#include <memory>
#include <vector>

#include "base/io/socket_stream.h"
#include "base/net/socket_server.h"
#include "http/stream_pool.h"

namespace base {

// Connects a new socket for each request. What comes back is kept until the pool is destroyed.
class NewSocketPool : public StreamPool {
 public:
  explicit NewSocketPool(SocketFactory* factory) : factory_(factory) {}

  std::unique_ptr<StreamInterface> RequestConnectedStream(const SocketAddress& remote,
                                                          int* error) override;
  void ReturnConnectedStream(std::unique_ptr<StreamInterface> stream) override;

 private:
  SocketFactory* const factory_;
  std::vector<std::unique_ptr<StreamInterface>> used_;
};

// Has one socket, for one user at a time, and connects it anew only when it has to.
class ReuseSocketPool : public StreamPool, public HasSlots {
 public:
  explicit ReuseSocketPool(SocketFactory* factory) : factory_(factory) {}

  std::unique_ptr<StreamInterface> RequestConnectedStream(const SocketAddress& remote,
                                                          int* error) override;
  // Takes only the stream that it handed out.
  void ReturnConnectedStream(std::unique_ptr<StreamInterface> stream) override;

  // Replaces the one socket, while it is not handed out.
  void SetSocket(std::unique_ptr<AsyncSocket> socket);

 private:
  SocketFactory* const factory_;
  std::unique_ptr<SocketStream> stream_;
};

}  // namespace base
