#include "services/desktop/my_pkt_socket.h"

#include <utility>

namespace services {

MyPktSocket::MyPktSocket(std::unique_ptr<base::AsyncSocket> wrapped, bool stream_mode)
    : AsyncPacketSocket(std::move(wrapped)), stream_mode_(stream_mode) {
  socket().SignalReadEvent.Connect(this, [this](auto*) { OnReadEvent(); });
  socket().SignalWriteEvent.Connect(this, [this](auto*) { SignalWritable(); });
  socket().SignalCloseEvent.Connect(this, [this](auto*, int error) { SignalClose(this, error); });
}

void MyPktSocket::Resume() {
  paused_ = false;
  if (read_deferred_) OnReadEvent();
}

void MyPktSocket::OnReadEvent() {
  read_deferred_ = paused_;
  if (paused_) return;
  base::SocketAddress sender;
  const int count = stream_mode_ ? socket().Recv(buffer_.data(), buffer_.size())
                                 : socket().RecvFrom(buffer_.data(), buffer_.size(), &sender);
  if (count >= 0) SignalReadPacket(buffer_.data(), static_cast<size_t>(count), sender, this);
}

}  // namespace services
