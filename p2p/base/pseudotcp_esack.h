// The pseudo-TCP engine for peers of protocol version 1. Every acknowledgement is a report that
// lists what the receiver holds beyond a gap, so the sender mends holes as the reports come,
// without waiting for a time-out.

#pragma once

#include "p2p/base/pseudotcp.h"
#include "p2p/base/pseudotcp_report.h"

namespace p2p {

class PseudoTcpEsack : public PseudoTcp {
 public:
  // Turns Nagle's rule off.
  static constexpr int kNoDelayOption = 0;

  PseudoTcpEsack(IPseudoTcpNotify* notify, uint32_t conversation, uint32_t first_seq = 0);

  int SetOption(int option, int value) override;

 private:
  // Where a report is sent for a timer or a window update, not for a segment of the peer's.
  static constexpr size_t kAnswersNothing = SIZE_MAX;

  // The steps that the base hands over, with the parts of Process.
  bool Process(const Segment& segment) override;
  bool ProcessReport(Segment segment);
  // False when that closed the connection.
  bool MendHoles(const AckReport& report);
  // The acknowledgement and the payload, of a segment or of what a report stands for. `answered`
  // is the length of the datagram's payload, which bounds the report that answers it.
  void ProcessStream(const Segment& segment, AckReason peer_reason, size_t answered);
  void ProcessNewAck(const Segment& segment);
  void ProcessRepeatedAck(const Segment& segment, AckReason peer_reason);
  void AttemptSend(AckRequest request) override {
    AttemptSend(request, AckReason::kNone, kAnswersNothing);
  }
  void AttemptSend(AckRequest request, AckReason reason, size_t answered);
  void SendAcknowledgement() override { SendReport(AckReason::kNone, kAnswersNothing); }
  void OnRetransmissionTimeout() override;
  void ProbeWindow() override;
  void AdjustMtu() override;

  // What the steps share.
  void OpenCongestionWindow();
  uint32_t OldestSendTick() const;
  AckReason ReasonFor(const Segment& segment) const;
  void SampleRoundTrip(uint32_t echo);
  void SampleReportEcho(uint32_t echo);
  bool SampledLately() const;
  void DoubleRto();
  uint32_t SendWindow() const;
  // The state table's usable window.
  uint32_t CongestionWindow() const;
  void SendReport(AckReason reason, size_t answered);
  bool lossy() const;
  bool clean() const;
  uint32_t threshold_floor() const { return floor_segments_ * mss_; }
  bool LowerThresholdFloor();

  // The smaller hooks: the report's code, the window update, the echo and the loss counts.
  bool KnowsControlCode(uint8_t code) const override;
  int WindowUpdateCount(uint32_t old_window) const override;
  // An echo goes out once.
  void OnPacket(const Segment& /*outgoing*/) override { ts_recent_ = 0; }
  void OnTransmitted(bool again) override { ++(again ? retransmissions_ : new_transmissions_); }

  std::optional<uint32_t> ts_latest_;
  uint32_t last_received_seq_ = 0;
  uint32_t last_received_timestamp_ = 0;

  std::optional<uint32_t> echo_tick_;  // The report echo that gave the latest sample.
  std::optional<uint32_t> last_sample_time_;
  uint32_t last_rtt_ = 0;

  uint32_t floor_segments_;  // Keeps the slow-start threshold up where loss is not congestion.
  uint64_t new_transmissions_ = 0;
  uint64_t retransmissions_ = 0;
  uint32_t highest_selective_end_;
  size_t resend_allowance_ = 0;  // The segments that the peer's reports may still bring back.
  bool no_delay_ = false;
};

}  // namespace p2p
