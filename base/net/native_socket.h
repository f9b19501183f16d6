// One IPv4 socket of the operating system, with Winsock's results and error codes. It owns its
// handle, keeps no other state, and blocks unless told otherwise. Each platform folder defines it.

#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

#include "base/net/socket.h"

namespace base {

using NativeHandle = intptr_t;
inline constexpr NativeHandle kInvalidHandle = -1;

class NativeSocket {
 public:
  struct Result {
    bool ok() const { return value >= 0; }

    int value = 0;  // A count or 0; -1 on failure.
    int error = SocketError::kNone;
  };

  enum class Probe { kFailed, kTooLarge, kFits };

  NativeSocket() = default;
  explicit NativeSocket(NativeHandle handle) : handle_(handle) {}
  NativeSocket(NativeSocket&& other) noexcept : handle_(other.Release()) {}
  NativeSocket& operator=(NativeSocket&& other) noexcept {
    Close();
    handle_ = other.Release();
    return *this;
  }
  ~NativeSocket() { Close(); }

  bool valid() const { return handle_ != kInvalidHandle; }
  NativeHandle handle() const { return handle_; }
  // Whoever gets the handle closes it.
  NativeHandle Release() { return std::exchange(handle_, kInvalidHandle); }

  // Only while not valid. No child process inherits the handle.
  Result Open(SocketType type);
  // Does nothing when not valid.
  Result Close();
  Result SetNonBlocking();
  Result SetOption(SocketOption option, int value);

  Result Bind(const SocketAddress& address);
  Result Connect(const SocketAddress& address);
  Result Listen(int backlog);
  Result Accept(NativeSocket* accepted, SocketAddress* peer);

  // To the connected peer when `address` is null.
  Result Send(const void* data, size_t size, const SocketAddress* address = nullptr);
  // 0 at the end of a stream. A datagram that does not fit is lost, with kMessageTooLong.
  Result Receive(void* buffer, size_t size, SocketAddress* sender = nullptr);
  // Whether bytes of a stream wait to be read. It leaves a pending error in place.
  bool HasData() const;

  // Empty on failure.
  SocketAddress LocalAddress() const;
  SocketAddress RemoteAddress() const;

  // Whether an IP packet of this size reaches the connected peer in one piece. May block.
  Probe ProbePath(int packet_size) const;

 private:
  NativeHandle handle_ = kInvalidHandle;
};

}  // namespace base
