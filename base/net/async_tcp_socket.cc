#include "base/net/async_tcp_socket.h"

#include <cstring>
#include <utility>

#include "base/net/byte_order.h"

namespace base {
namespace {

constexpr size_t kLengthSize = 2;
constexpr size_t kMaxPacketSize = 65535;
// Larger than any frame, so ProcessInput always leaves room.
constexpr size_t kBufferSize = 65538;

}  // namespace

AsyncTCPSocket::AsyncTCPSocket(std::unique_ptr<AsyncSocket> stream_socket)
    : AsyncPacketSocket(std::move(stream_socket)) {
  socket().SignalConnectEvent.Connect(this, &AsyncTCPSocket::OnConnectEvent);
  socket().SignalReadEvent.Connect(this, &AsyncTCPSocket::OnReadEvent);
  socket().SignalWriteEvent.Connect(this, &AsyncTCPSocket::OnWriteEvent);
  socket().SignalCloseEvent.Connect(this, &AsyncTCPSocket::OnCloseEvent);
}

int AsyncTCPSocket::Send(const void* data, size_t size) {
  if (size > kMaxPacketSize) return Fail(SocketError::kMessageTooLong);
  if (!output_.empty()) return static_cast<int>(size);

  char length[kLengthSize];
  SetBE16(length, static_cast<uint16_t>(size));
  output_.reserve(sizeof(length) + size);
  Append(length, sizeof(length));
  Append(data, size);
  const int sent = Flush();
  if (sent > 0) return static_cast<int>(size);
  output_ = {};
  return sent;
}

int AsyncTCPSocket::SendTo(const void* data, size_t size, const SocketAddress& address) {
  return address == GetRemoteAddress() ? Send(data, size) : Fail(SocketError::kNotConnected);
}

int AsyncTCPSocket::SendRaw(const void* data, size_t size) {
  if (size > kBufferSize - output_.size()) return Fail(SocketError::kMessageTooLong);
  Append(data, size);
  return Flush();
}

// Resizes and copies, because at -O3 GCC 12 mistakes an insert of a range here for an overflow.
void AsyncTCPSocket::Append(const void* data, size_t size) {
  if (size == 0) return;
  const size_t end = output_.size();
  output_.resize(end + size);
  std::memcpy(output_.data() + end, data, size);
}

// Goes on after a short send, because only one that would block arms the write event.
int AsyncTCPSocket::Flush() {
  int total = 0;
  while (!output_.empty()) {
    const int sent = socket().Send(output_.data(), output_.size());
    if (sent <= 0) return total > 0 ? total : sent;
    if (static_cast<size_t>(sent) > output_.size()) return -1;
    output_.erase(output_.begin(), output_.begin() + sent);
    total += sent;
  }
  output_ = {};
  return total;
}

int AsyncTCPSocket::Fail(int error) {
  SetError(error);
  return -1;
}

bool AsyncTCPSocket::ProcessInput(char* data, size_t* size) {
  const SocketAddress sender = GetRemoteAddress();
  const char* frame = data;
  size_t left = *size;
  while (left >= kLengthSize && left >= kLengthSize + GetBE16(frame)) {
    const size_t length = GetBE16(frame);
    if (!SignalReadPacket(frame + kLengthSize, length, sender, this)) return false;
    frame += kLengthSize + length;
    left -= kLengthSize + length;
  }
  std::memmove(data, frame, left);
  *size = left;
  return true;
}

void AsyncTCPSocket::OnConnectEvent(AsyncSocket* /*socket*/) { SignalConnect(this); }

void AsyncTCPSocket::OnReadEvent(AsyncSocket* /*socket*/) {
  if (!input_) input_ = std::make_unique_for_overwrite<char[]>(kBufferSize);
  const int count = socket().Recv(input_.get() + input_count_, kBufferSize - input_count_);
  if (count < 0) {
    if (!IsBlocking()) return OnCloseEvent(&socket(), GetError());
    ReleaseIdleInput();
    return;
  }
  input_count_ += count;
  if (!ProcessInput(input_.get(), &input_count_)) return;
  if (input_count_ >= kBufferSize) input_count_ = 0;
  ReleaseIdleInput();
}

// A socket holds its buffers only while they hold something: many sockets wait idle, and some are
// strangers'.
void AsyncTCPSocket::ReleaseIdleInput() {
  if (input_count_ == 0) input_.reset();
}

void AsyncTCPSocket::OnWriteEvent(AsyncSocket* /*socket*/) { Flush(); }

void AsyncTCPSocket::OnCloseEvent(AsyncSocket* /*socket*/, int error) {
  if (!std::exchange(close_signalled_, true)) SignalClose(this, error);
}

}  // namespace base
