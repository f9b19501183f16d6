// A socket of the operating system with its state and last error. On its own it blocks and never
// signals; it only says which events each call arms, and SocketDispatcher acts on that.
//
// It belongs to the thread whose socket server made it, and only that thread may send on it, close
// it or create it anew. Those calls read and change the state, the type and the handle without a
// lock, so a send from another thread may go out through another socket that has taken the
// handle's number in the meantime. Nothing in the library calls a socket from another thread;
// only the last error is atomic, for a reader elsewhere.

#pragma once

#include <atomic>
#include <memory>

#include "base/net/async_socket.h"
#include "base/net/dispatcher.h"
#include "base/net/native_socket.h"

namespace base {

class PhysicalSocket : public AsyncSocket {
 public:
  explicit PhysicalSocket(std::shared_ptr<DispatcherSet> dispatchers);

  // Both close the current socket first. Attach takes over a connected stream.
  bool Create(SocketType type);
  bool Attach(NativeSocket socket, const SocketAddress& peer);

  SocketAddress GetLocalAddress() const override { return native_.LocalAddress(); }
  SocketAddress GetRemoteAddress() const override;
  int Bind(const SocketAddress& address) override { return Note(native_.Bind(address)); }
  int Connect(const SocketAddress& address) override;
  int Send(const void* data, size_t size) override { return Transmit(data, size, nullptr); }
  int SendTo(const void* data, size_t size, const SocketAddress& address) override;
  int Recv(void* buffer, size_t size) override;
  int RecvFrom(void* buffer, size_t size, SocketAddress* sender) override;
  int Listen(int backlog) override;
  std::unique_ptr<AsyncSocket> Accept(SocketAddress* peer) override;
  int Close() override;
  int GetError() const override { return error_.load(std::memory_order_relaxed); }
  void SetError(int error) override { error_.store(error, std::memory_order_relaxed); }
  SocketState GetState() const override { return state_; }
  int EstimateMTU(uint16_t* mtu) override;
  int SetOption(SocketOption option, int value) override;

 protected:
  // A handle has been made or attached. False when it cannot be served.
  virtual bool Register() { return true; }
  virtual void Arm(SocketEvents /*events*/) {}
  // The system knew at once that the peer cannot be reached. True when a close event will say so.
  virtual bool DeferConnectFailure(int /*error*/) { return false; }

  bool is_stream() const { return type_ == SocketType::kStream; }
  int Note(NativeSocket::Result result);

  const std::shared_ptr<DispatcherSet> dispatchers_;
  NativeSocket native_;
  SocketState state_ = SocketState::kClosed;
  // What broke the stream, if a send or receive learnt of it. The system may say it only once.
  int stream_error_ = SocketError::kNone;
  bool last_receive_succeeded_ = false;

 private:
  bool Adopt(NativeSocket socket, SocketType type);
  int Transmit(const void* data, size_t size, const SocketAddress* address);
  int NoteTransfer(NativeSocket::Result result);
  int Fail(int error) { return Note({-1, error}); }

  SocketType type_ = SocketType::kStream;
  SocketAddress peer_;  // Kept here because Linux forgets it when the connection is reset.
  std::atomic<int> error_ = SocketError::kNone;
};

}  // namespace base
