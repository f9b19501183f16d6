// Copies bytes both ways between a loopback socket and a tunnel's stream, as fast as the slower
// side takes them. When one side ends, it still passes on all that this side had sent, and then
// closes the other.
//
// Its pipe owns it, on the signaling thread. Only a slot of SignalOpen may destroy it.

#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "base/io/stream.h"
#include "base/thread/timer.h"
#include "services/desktop/my_pkt_socket.h"

namespace services {

class PipePump : public base::HasSlots {
 public:
  explicit PipePump(base::MessageQueue* thread);

  // Each once, in either order.
  void SetSocket(std::unique_ptr<base::AsyncSocket> socket);
  void SetStream(std::unique_ptr<base::StreamInterface> stream);

  bool has_socket() const { return socket_ != nullptr; }
  // Both sides are closed, and nothing more will move.
  bool finished() const { return finished_; }
  // Into and out of the tunnel.
  uint64_t send_size() const { return send_size_; }
  uint64_t recv_size() const { return recv_size_; }

  base::Signal<> SignalOpen;
  // A side has ended. It comes again for the other, if that ends before we close it.
  base::Signal<> SignalEnded;
  base::Signal<> SignalFinished;

 private:
  class Buffer {
   public:
    std::string_view bytes() const { return {bytes_.data(), size_}; }
    std::span<char> room() { return std::span(bytes_).subspan(size_); }
    bool empty() const { return size_ == 0; }
    void Grow(size_t count) { size_ += count; }
    void Append(std::string_view bytes) { Grow(bytes.copy(room().data(), room().size())); }
    void Drop(size_t count);

   private:
    std::array<char, MyPktSocket::kBufferSize> bytes_;
    size_t size_ = 0;
  };

  void OnStreamEvent(base::StreamInterface* stream, int events, int error);
  void ReadTunnel();
  void FlushToPipe();
  void FlushToTunnel();
  // These give the number of bytes that are dealt with.
  size_t WriteToPipe(std::string_view bytes);
  size_t WriteToTunnel(std::string_view bytes);
  void End(bool& side);
  void CloseIfDrained();

  base::MessageQueue* const thread_;
  std::unique_ptr<MyPktSocket> socket_;
  std::unique_ptr<base::StreamInterface> stream_;
  Buffer to_pipe_;
  Buffer to_tunnel_;  // Empty unless the socket is paused, so any packet fits.
  bool stream_read_pending_ = false;
  bool socket_ended_ = false;
  bool stream_ended_ = false;
  bool finished_ = false;
  uint64_t send_size_ = 0;
  uint64_t recv_size_ = 0;
  base::Timer pipe_retry_;
  base::Timer tunnel_retry_;
  base::MessageHandler later_;
};

}  // namespace services
