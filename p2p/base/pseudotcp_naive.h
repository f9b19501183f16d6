// The pseudo-TCP engine for peers of protocol version 0: cumulative acknowledgements, fast
// retransmit and recovery, and timers tuned for short paths. It logs every segment.

#pragma once

#include "p2p/base/pseudotcp.h"

namespace p2p {

class PseudoTcpNaive : public PseudoTcp {
 public:
  PseudoTcpNaive(IPseudoTcpNotify* notify, uint32_t conversation, uint32_t first_seq = 0);

 private:
  bool Process(const Segment& segment) override;
  void AttemptSend(AckRequest request) override;
  void SendAcknowledgement() override { SendPacket(snd_nxt_, 0, 0); }
  int WindowUpdateCount(uint32_t old_window) const override { return old_window == 0 ? 1 : 0; }
  void OnRetransmissionTimeout() override;
  void ProbeWindow() override;
  void AdjustMtu() override;
  void OnMtuLowered() override { LogMss(); }
  void OnPacket(const Segment& outgoing) override;
  void OnTransmitted(bool again) override;

  // These two give false when they closed the connection.
  bool ProcessNewAck(const Segment& segment);
  bool ProcessRepeatedAck(const Segment& segment);
  void ProcessData(const Segment& segment);
  void SampleRoundTrip(uint32_t echo);
  uint32_t SendWindow() const;
  void LogWindows() const;
  void LogMss() const;
  void HalveThreshold();
  void RestartRto();
};

}  // namespace p2p
