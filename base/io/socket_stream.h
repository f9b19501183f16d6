// A stream socket as a stream. It owns the socket and runs on that socket's thread; its errors are
// the socket's. Without a socket it is closed.

#pragma once

#include <memory>

#include "base/io/stream.h"

namespace base {

class AsyncSocket;

class SocketStream : public StreamInterface, public HasSlots {
 public:
  explicit SocketStream(std::unique_ptr<AsyncSocket> socket);
  ~SocketStream() override;

  // Deletes the socket held so far.
  void Attach(std::unique_ptr<AsyncSocket> socket);
  AsyncSocket* socket() const { return socket_.get(); }

  StreamState GetState() const override;
  StreamResult Read(void* buffer, size_t size, size_t* count, int* error) override;
  StreamResult Write(const void* data, size_t size, size_t* count, int* error) override;
  void Close() override;
  std::optional<uint64_t> GetSize() override { return std::nullopt; }
  bool ReserveSize(uint64_t /*size*/) override { return true; }
  bool Rewind() override { return false; }

 private:
  StreamResult ResultOf(int moved, size_t* count, int* error) const;

  std::unique_ptr<AsyncSocket> socket_;
};

}  // namespace base
