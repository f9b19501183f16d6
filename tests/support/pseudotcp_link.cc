#include "tests/support/pseudotcp_link.h"

#include "p2p/base/pseudotcp_esack.h"
#include "p2p/base/pseudotcp_naive.h"
#include "tests/support/byte_pattern.h"

namespace test {

std::unique_ptr<p2p::PseudoTcp> MakeEngine(Engine engine, p2p::IPseudoTcpNotify* notify,
                                           uint32_t first_seq) {
  if (engine == Engine::kNaive) return std::make_unique<p2p::PseudoTcpNaive>(notify, 0, first_seq);
  return std::make_unique<p2p::PseudoTcpEsack>(notify, 0, first_seq);
}

PseudoTcpPeer::PseudoTcpPeer(Simulation* simulation, Engine engine, uint32_t first_seq, uint32_t ip,
                             uint32_t remote_ip)
    : remote_(remote_ip, PseudoTcpLink::kPort),
      socket_(simulation->network().CreateAsyncSocket(base::SocketType::kDatagram)),
      tcp_(MakeEngine(engine, this, first_seq)),
      clock_(simulation->thread(),
             [this] {
               tcp_->NotifyClock(base::Time());
               AdjustClock();
             }),
      buffer_(kPatternPeriod) {
  socket_.Bind({ip, PseudoTcpLink::kPort});
  socket_.SetOption(base::SocketOption::kDontFragment, 1);
  socket_.SignalReadPacket.Connect(this, [this](const char* data, size_t size, auto&, auto*) {
    tcp_->NotifyPacket({data, size});
    AdjustClock();
  });
  tcp_->NotifyMTU(PseudoTcpLink::kMtu);
}

void PseudoTcpPeer::Connect() {
  tcp_->Connect();
  AdjustClock();
}

void PseudoTcpPeer::Write(uint64_t size) {
  wanted_ += size;
  Fill();
  AdjustClock();
}

void PseudoTcpPeer::set_reading(bool reading) {
  reading_ = reading;
  Drain();
  AdjustClock();
}

PseudoTcpPeer::WriteResult PseudoTcpPeer::WritePacket(p2p::PseudoTcp* /*tcp*/,
                                                      std::string_view packet) {
  if (socket_.SendTo(packet.data(), packet.size(), remote_) > 0) return WriteResult::kSuccess;
  return socket_.GetError() == base::SocketError::kMessageTooLong ? WriteResult::kTooLarge
                                                                  : WriteResult::kFailed;
}

void PseudoTcpPeer::Fill() {
  while (written_ < wanted_) {
    const int count = tcp_->Send(BytePattern(written_, wanted_ - written_));
    if (count < 0) return;
    written_ += count;
  }
}

void PseudoTcpPeer::Drain() {
  while (reading_) {
    const int count = tcp_->Recv(buffer_);
    if (count < 0) return;
    const std::string_view expected = BytePattern(received_, count);
    corrupt_ = corrupt_ || expected != std::string_view(buffer_.data(), count);
    if (!corrupt_) received_ += count;
  }
}

void PseudoTcpPeer::AdjustClock() {
  if (const std::optional<int> timeout = tcp_->GetNextClock(base::Time())) clock_.Start(*timeout);
}

PseudoTcpLink::PseudoTcpLink(Simulation* simulation, Engine engine, uint32_t first_seq)
    : caller(simulation, engine, first_seq, kCallerIP, kListenerIP),
      listener(simulation, engine, first_seq, kListenerIP, kCallerIP) {
  caller.Connect();
}

}  // namespace test
