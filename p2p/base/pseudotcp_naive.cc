#include "p2p/base/pseudotcp_naive.h"

#include <algorithm>
#include <atomic>

#include "base/io/log.h"
#include "base/thread/clock.h"

namespace p2p {
namespace {

constexpr int kMinRtoMs = 250;
constexpr int kMaxRtoMs = 400;

// Over all engines of this kind, for the log.
std::atomic<uint64_t> transmissions = 0;
std::atomic<uint64_t> retransmissions = 0;

int BoundRto(uint64_t rto) {
  return static_cast<int>(std::clamp<uint64_t>(rto, kMinRtoMs, kMaxRtoMs));
}

}  // namespace

PseudoTcpNaive::PseudoTcpNaive(IPseudoTcpNotify* notify, uint32_t conversation, uint32_t first_seq)
    : PseudoTcp(notify, conversation, first_seq,
                {.receive_capacity = 61'440,
                 .send_capacity = 92'160,
                 .writable_below = 76'800,
                 .window_unit = 1,
                 .restart_segments = 2,
                 .initial_ssthresh = 61'440,
                 .initial_rto_ms = kMinRtoMs}) {}

bool PseudoTcpNaive::Process(const Segment& segment) {
  LOG_LIMITED(kError) << "--> " << segment.ToString();
  if (segment.is_control()) ProcessConnect();
  if (segment.Covers(ts_last_ack_)) ts_recent_ = segment.timestamp;
  if (AcknowledgesNewData(segment)) {
    if (!ProcessNewAck(segment)) return false;
  } else if (segment.ack == snd_una_) {
    if (!ProcessRepeatedAck(segment)) return false;
  }
  ProcessData(segment);
  return true;
}

bool PseudoTcpNaive::ProcessNewAck(const Segment& segment) {
  SampleRoundTrip(segment.echo);
  const uint32_t acknowledged = TakeAcknowledgement(segment);
  // What is still outstanding has its full time-out from now.
  rto_base_ = sent_.empty() ? std::nullopt : std::optional(now_);
  if (!in_recovery()) {
    dup_acks_ = 0;
    if (cwnd_ < ssthresh_) {
      GrowCongestionWindow(mss_);
    } else {
      AvoidCongestion();
    }
  } else if (SeqDiff(snd_una_, recover_) >= 0) {
    cwnd_ = std::min(ssthresh_, in_flight() + mss_);
    dup_acks_ = 0;
    LOG_LIMITED(kError) << "exit recovery";
  } else {
    LOG_LIMITED(kError) << "recovery retransmit";
    if (!Retransmit(0)) return false;
    cwnd_ = cwnd_ - std::min(acknowledged, cwnd_) + mss_;
  }
  AnnounceProgress(segment);
  return true;
}

bool PseudoTcpNaive::ProcessRepeatedAck(const Segment& segment) {
  // Data that brings no news of ours is no duplicate.
  if (!TakeRepeatedAck(segment, segment.payload.empty())) return true;
  LOG_LIMITED(kError) << "enter recovery";
  LOG_LIMITED(kError) << "recovery retransmit";
  if (!Retransmit(0)) return false;
  HalveThreshold();
  cwnd_ = ssthresh_ + kRecoveryDupAcks * mss_;
  return true;
}

void PseudoTcpNaive::ProcessData(const Segment& segment) {
  const uint32_t expected = receive_buffer_.next();
  if (SeqDiff(segment.seq, expected) > 0) {
    LOG_LIMITED(kError) << "too new";
  } else if (segment.seq != expected && !segment.Covers(expected)) {
    LOG_LIMITED(kError) << "too old";
  }
  AckRequest request = RequestFor(segment);
  const Arrival arrival = TakePayload(segment);
  if (arrival.recovered > 0) {
    const uint32_t next = receive_buffer_.next();
    LOG_LIMITED(kError) << "Recovered " << arrival.recovered << " bytes ("
                        << next - arrival.recovered << " -> " << next << ")";
    request = AckRequest::kImmediate;
  }
  if (arrival.held.length > 0) {
    LOG_LIMITED(kError) << "Saving " << arrival.held.length << " bytes (" << arrival.held.seq
                        << " -> " << arrival.held.end() << ")";
  }
  AttemptSend(request);
  AnnounceReadable();
}

void PseudoTcpNaive::SampleRoundTrip(uint32_t echo) {
  const int32_t rtt = base::TimeDiff(now_, echo);
  if (echo == 0 || rtt < 0) return;
  SmoothRoundTrip(static_cast<uint32_t>(rtt));
  rto_ = BoundRto(srtt_ + std::max<uint64_t>(1, uint64_t{4} * rttvar_));
  LOG_LIMITED(kError) << "rtt: " << rtt << "  srtt: " << srtt_ << "  rto: " << rto_;
}

void PseudoTcpNaive::AttemptSend(AckRequest request) {
  if (base::TimeDiff(now_, last_send_) > rto_) cwnd_ = mss_;
  LogWindows();
  while (const uint32_t length = SendableUnder(SendWindow())) {
    // Nagle's rule: a short segment waits for what is in flight.
    if (in_flight() > 0 && length < mss_) return;
    if (!TransmitNew(length)) return;
    request = AckRequest::kNone;
  }
  if (request == AckRequest::kNone) return;
  if (request == AckRequest::kImmediate || ack_deferred_at_) return SendAcknowledgement();
  ack_deferred_at_ = now_;
}

uint32_t PseudoTcpNaive::SendWindow() const {
  // Each early duplicate stands for a segment that has left the path.
  const uint32_t limited_transmit = in_recovery() ? 0 : dup_acks_ * mss_;
  return std::min(snd_wnd_, cwnd_ + limited_transmit);
}

void PseudoTcpNaive::LogWindows() const {
  LOG_LIMITED(kError) << "[cwnd: " << cwnd_ << "  nWindow: " << SendWindow()
                      << "  nInFlight: " << in_flight()
                      << "  nAvailable: " << SendableUnder(SendWindow())
                      << "  nQueued: " << unsent() << "  nEmpty: " << send_buffer_.space()
                      << "  ssthresh: " << ssthresh_ << "]";
}

// Unlike the selective engine's, a time-out leaves dup_acks_ as it is: a recovery ends only with
// an acknowledgement at or past recover_ (ProcessNewAck).
void PseudoTcpNaive::OnRetransmissionTimeout() {
  LOG_LIMITED(kError) << "timeout retransmit (rto: " << rto_ << ") (rto_base: " << *rto_base_
                      << ") (now: " << now_ << ") (dup_acks: " << dup_acks_ << ")";
  if (!Retransmit(0)) return;
  HalveThreshold();
  cwnd_ = mss_;
  RestartRto();
  rto_base_ = now_;
}

void PseudoTcpNaive::ProbeWindow() {
  if (SendProbe()) RestartRto();
}

void PseudoTcpNaive::HalveThreshold() { ssthresh_ = std::max(in_flight() / 2, 2 * mss_); }

// The lower bound holds here too, or a dead path on a LAN would be retried every other millisecond.
void PseudoTcpNaive::RestartRto() { rto_ = BoundRto(uint64_t{2} * srtt_); }

void PseudoTcpNaive::AdjustMtu() {
  SetMssFromAdvice();
  LogMss();
  ssthresh_ = std::max(ssthresh_, 2 * mss_);
  cwnd_ = std::max(cwnd_, mss_);
}

void PseudoTcpNaive::LogMss() const {
  LOG_LIMITED(kError) << "Adjusting mss to " << mss_ << " bytes";
}

void PseudoTcpNaive::OnPacket(const Segment& outgoing) {
  LOG_LIMITED(kError) << "<-- " << outgoing.ToString();
}

void PseudoTcpNaive::OnTransmitted(bool again) {
  const uint64_t total = ++transmissions;
  if (!again) return;
  const uint64_t repeated = ++retransmissions;
  LOG_LIMITED(kError) << "#########retrans_cnt=" << repeated << " trans_cnt=" << total
                      << " lossRatio="
                      << static_cast<double>(repeated) * 100 / static_cast<double>(total) << "%";
}

}  // namespace p2p
