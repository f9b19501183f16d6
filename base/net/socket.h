// What every socket offers. A socket belongs to the thread of the server that made it; only SendTo
// on a datagram socket, with GetError after it, may come from another. Destroying it closes it.
//
// An operation returns -1 when it fails, and leaves the reason in GetError.

#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "base/net/socket_address.h"
#include "base/net/socket_error.h"

namespace base {

class AsyncSocket;

enum class SocketType { kStream = 1, kDatagram = 2 };

// A listening socket counts as connecting. Only Close leads back to kClosed; a close event does
// not.
enum class SocketState { kClosed = 0, kConnecting = 1, kConnected = 2 };

enum class SocketOption { kDontFragment = 0, kReuseAddress = 1, kReceiveBufferSize = 2 };

class Socket {
 public:
  Socket() = default;
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  virtual ~Socket() = default;

  // Empty when there is none.
  virtual SocketAddress GetLocalAddress() const = 0;
  virtual SocketAddress GetRemoteAddress() const = 0;

  virtual int Bind(const SocketAddress& address) = 0;
  // Looks an unresolved name up first, blocking. A connect that is under way returns -1 with
  // IsBlocking true, and ends in a connect or a close event. A closed socket is opened anew.
  virtual int Connect(const SocketAddress& address) = 0;

  // These return the number of bytes. Recv reports the end of a stream as SocketError::kReset.
  virtual int Send(const void* data, size_t size) = 0;
  virtual int SendTo(const void* data, size_t size, const SocketAddress& address) = 0;
  virtual int Recv(void* buffer, size_t size) = 0;
  virtual int RecvFrom(void* buffer, size_t size, SocketAddress* sender) = 0;

  virtual int Listen(int backlog) = 0;
  // Null when nobody waits. `peer` may be null, as may RecvFrom's `sender`.
  virtual std::unique_ptr<AsyncSocket> Accept(SocketAddress* peer) = 0;
  virtual int Close() = 0;

  virtual int GetError() const = 0;
  virtual void SetError(int error) = 0;
  bool IsBlocking() const { return IsBlockingError(GetError()); }

  virtual SocketState GetState() const = 0;
  // The largest usual packet size that the path to the connected peer carries whole.
  virtual int EstimateMTU(uint16_t* mtu) = 0;
  virtual int SetOption(SocketOption option, int value) = 0;
};

}  // namespace base
