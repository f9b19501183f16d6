// The pipe's end of its loopback connection. It delivers whatever bytes arrive, without framing,
// and can be paused while the tunnel takes no more.
//
// It belongs to its socket's thread. A slot may destroy it.

#pragma once

#include <array>
#include <memory>

#include "base/net/async_packet_socket.h"

namespace services {

class MyPktSocket final : public base::AsyncPacketSocket {
 public:
  static constexpr size_t kBufferSize = 65'536;

  // Only a datagram socket is not in stream mode.
  MyPktSocket(std::unique_ptr<base::AsyncSocket> wrapped, bool stream_mode);

  void Pause() { paused_ = true; }
  // Delivers at once what arrived meanwhile.
  void Resume();
  // For bytes that arrived before anyone listened.
  void ReadWaiting() { OnReadEvent(); }

  base::Signal<> SignalWritable;

 private:
  void OnReadEvent();

  std::array<char, kBufferSize> buffer_;
  bool paused_ = false;
  bool read_deferred_ = false;
  const bool stream_mode_;
};

}  // namespace services
