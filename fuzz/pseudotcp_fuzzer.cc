// Plays a hostile peer, and an erratic user, to both pseudo-TCP engines. The input is a series of
// steps: one byte for the action, two for its size, and for a packet that many bytes.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>

#include "base/net/byte_order.h"
#include "tests/support/byte_pattern.h"
#include "tests/support/captured_log.h"
#include "tests/support/pseudotcp_link.h"

namespace {

using p2p::PseudoTcp;

enum Action { kPacket, kConnect, kSend, kRecv, kWait, kMtu, kNarrowPath, kClose, kActionCount };

class Driver final : public p2p::IPseudoTcpNotify {
 public:
  explicit Driver(test::Engine engine) : tcp_(test::MakeEngine(engine, this)) {}

  void Run(std::string_view input) {
    constexpr size_t kStepSize = 3;
    while (input.size() >= kStepSize && tcp_->GetNextClock(clock_.Now())) {
      const auto action = static_cast<Action>(static_cast<uint8_t>(input[0]) % kActionCount);
      const uint16_t size = base::GetBE16(&input[1]);
      input.remove_prefix(kStepSize);
      const std::string_view packet = input.substr(0, action == kPacket ? size : 0);
      input.remove_prefix(packet.size());
      Step(action, size, packet);
    }
  }

 private:
  void Step(Action action, uint16_t size, std::string_view packet) {
    if (action == kPacket) tcp_->NotifyPacket(packet);
    if (action == kConnect) tcp_->Connect();
    if (action == kMtu) tcp_->NotifyMTU(size);
    if (action == kNarrowPath) largest_packet_ = size;
    if (action == kClose) tcp_->Close(/*force=*/false);
    if (action == kSend) {
      // Packets go out during the call, before it tells how much it took.
      const uint64_t start = std::exchange(sent_, sent_ + size);
      sent_ = start + std::max(0, tcp_->Send(test::BytePattern(start, size)));
    }
    if (action == kRecv) {
      std::string buffer(size, '\0');
      tcp_->Recv(buffer);
    }
    if (action == kWait) {
      clock_.Advance(size);
      tcp_->NotifyClock(clock_.Now());
    }
  }

  void OnOpened(PseudoTcp* /*tcp*/) override {}
  void OnReadable(PseudoTcp* /*tcp*/) override {}
  void OnWritable(PseudoTcp* /*tcp*/) override {}
  void OnClosed(PseudoTcp* /*tcp*/, int /*error*/) override {}

  // Whatever the peer claims, it is sent only bytes that were written, at their own numbers.
  WriteResult WritePacket(PseudoTcp* /*tcp*/, std::string_view packet) override {
    if (packet.size() > largest_packet_) return WriteResult::kTooLarge;
    const p2p::Segment segment = p2p::Segment::Parse(packet).value();
    if (segment.is_control() || segment.payload.empty()) return WriteResult::kSuccess;
    const uint64_t offset = segment.seq - 1;
    if (offset + segment.length() > sent_) std::abort();
    if (segment.payload != test::BytePattern(offset, segment.length())) std::abort();
    return WriteResult::kSuccess;
  }

  test::FakeClock clock_{0xFFFF'F000};
  const std::unique_ptr<PseudoTcp> tcp_;
  uint64_t sent_ = 0;
  size_t largest_packet_ = p2p::Segment::kMaxDatagramSize;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const test::CapturedLog silence;
  for (const test::Engine engine : {test::Engine::kNaive, test::Engine::kSelective}) {
    Driver(engine).Run({reinterpret_cast<const char*>(data), size});
  }
  return 0;
}
