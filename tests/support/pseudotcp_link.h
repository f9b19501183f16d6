// Two pseudo-TCP engines on a simulation's network. Each writes the byte pattern and checks what it
// reads against it.

#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/net/async_udp_socket.h"
#include "base/thread/timer.h"
#include "p2p/base/pseudotcp.h"
#include "tests/support/simulation.h"

namespace test {

enum class Engine { kNaive, kSelective };

std::unique_ptr<p2p::PseudoTcp> MakeEngine(Engine engine, p2p::IPseudoTcpNotify* notify,
                                           uint32_t first_seq = 0);

class PseudoTcpPeer : public base::HasSlots, private p2p::IPseudoTcpNotify {
 public:
  PseudoTcpPeer(Simulation* simulation, Engine engine, uint32_t first_seq, uint32_t ip,
                uint32_t remote_ip);

  void Connect();
  // Writes that many more bytes, as fast as the engine takes them.
  void Write(uint64_t size);
  void set_reading(bool reading);

  // The bytes read so far that were right. It stops counting at the first that is not.
  uint64_t received() const { return received_; }
  int close_error() const { return close_error_; }

 private:
  void OnOpened(p2p::PseudoTcp* /*tcp*/) override { Fill(); }
  void OnReadable(p2p::PseudoTcp* /*tcp*/) override { Drain(); }
  void OnWritable(p2p::PseudoTcp* /*tcp*/) override { Fill(); }
  void OnClosed(p2p::PseudoTcp* /*tcp*/, int error) override { close_error_ = error; }
  WriteResult WritePacket(p2p::PseudoTcp* tcp, std::string_view packet) override;

  void Fill();
  void Drain();
  void AdjustClock();

  const base::SocketAddress remote_;
  base::AsyncUDPSocket socket_;
  const std::unique_ptr<p2p::PseudoTcp> tcp_;
  base::Timer clock_;
  std::vector<char> buffer_;
  uint64_t wanted_ = 0;
  uint64_t written_ = 0;
  uint64_t received_ = 0;
  bool reading_ = true;
  bool corrupt_ = false;
  int close_error_ = 0;
};

struct PseudoTcpLink {
  static constexpr uint16_t kMtu = 1492;
  static constexpr uint16_t kPort = 5000;
  static constexpr uint32_t kCallerIP = 0x0A000001;
  static constexpr uint32_t kListenerIP = 0x0A000002;

  // The caller connects at once.
  PseudoTcpLink(Simulation* simulation, Engine engine, uint32_t first_seq = 0);

  PseudoTcpPeer caller;
  PseudoTcpPeer listener;
};

}  // namespace test
