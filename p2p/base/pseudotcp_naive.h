// The pseudo-TCP engine for peers of protocol version 0: cumulative acknowledgements, fast
// retransmit and recovery, and timers tuned for short paths. It logs every segment.

#pragma once

#include "p2p/base/pseudotcp.h"

namespace p2p {

class PseudoTcpNaive : public PseudoTcp {
 public:
  PseudoTcpNaive(IPseudoTcpNotify* notify, uint32_t conversation, uint32_t first_seq = 0);

 private:
  // The steps that the base hands over, with the parts of Process.
  bool Process(const Segment& segment) override;
  // These two give false when they closed the connection.
  bool ProcessNewAck(const Segment& segment);
  bool ProcessRepeatedAck(const Segment& segment);
  void ProcessData(const Segment& segment);
  void AttemptSend(AckRequest request) override;
  // A bare acknowledgement.
  void SendAcknowledgement() override { SendPacket(snd_nxt_, 0, 0); }
  void OnRetransmissionTimeout() override;
  void ProbeWindow() override;
  void AdjustMtu() override;

  // What the steps share.
  void SampleRoundTrip(uint32_t echo);
  uint32_t SendWindow() const;
  void HalveThreshold();
  void RestartRto();

  // The smaller hooks: the window update, and the log.
  int WindowUpdateCount(uint32_t old_window) const override { return old_window == 0 ? 1 : 0; }
  void OnMtuLowered() override { LogMss(); }
  void OnPacket(const Segment& outgoing) override;
  void OnTransmitted(bool again) override;
  void LogWindows() const;
  void LogMss() const;
};

}  // namespace p2p
