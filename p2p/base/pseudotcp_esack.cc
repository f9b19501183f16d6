#include "p2p/base/pseudotcp_esack.h"

#include <algorithm>
#include <utility>

#include "base/thread/clock.h"

namespace p2p {
namespace {

using base::TimeDiff;

constexpr uint32_t kWindowUnit = 8;
constexpr uint32_t kRestartSegments = 8;
constexpr int kIdleRestartMs = 3500;
// With more than this in flight, each occasion sends one segment.
constexpr uint32_t kBurstLimit = 286'719;

constexpr int kShortRtoMs = 250;
constexpr int kMaxRtoMs = 3500;
constexpr int kRtoMarginMs = 3;
constexpr int kMaxEchoAgeMs = 7000;

constexpr uint32_t kInitialFloorSegments = 32;
constexpr uint32_t kFloorStep = 16;
constexpr uint32_t kMaxFloorSegments = 192;
// Fewer transmissions say nothing about the path's loss.
constexpr uint64_t kMinLossSample = 8;

}  // namespace

PseudoTcpEsack::PseudoTcpEsack(IPseudoTcpNotify* notify, uint32_t conversation, uint32_t first_seq)
    : PseudoTcp(notify, conversation, first_seq,
                {.receive_capacity = 389'119,
                 .send_capacity = 430'079,
                 .writable_below = 409'599,
                 .window_unit = kWindowUnit,
                 .restart_segments = kRestartSegments,
                 .initial_ssthresh = 5760,
                 .initial_rto_ms = 3000}),
      floor_segments_(kInitialFloorSegments),
      highest_selective_end_(first_seq) {}

int PseudoTcpEsack::SetOption(int option, int value) {
  if (option != kNoDelayOption) return -1;
  no_delay_ = value != 0;
  return 0;
}

bool PseudoTcpEsack::KnowsControlCode(uint8_t code) const {
  return code == Segment::kConnectCode || code == Segment::kReportCode;
}

bool PseudoTcpEsack::Process(const Segment& segment) {
  last_received_seq_ = segment.seq;
  last_received_timestamp_ = segment.timestamp;
  if (segment.HasCode(Segment::kReportCode)) return ProcessReport(segment);

  if (segment.is_control()) ProcessConnect();
  if (segment.Covers(ts_last_ack_) &&
      (!ts_latest_ || TimeDiff(segment.timestamp, *ts_latest_) >= 0)) {
    ts_recent_ = segment.timestamp;
    ts_latest_ = segment.timestamp;
  }
  if (AcknowledgesNewData(segment) && segment.echo != 0) SampleRoundTrip(segment.echo);
  ProcessStream(segment, AckReason::kNone, segment.length());
  return true;
}

bool PseudoTcpEsack::ProcessReport(Segment segment) {
  const std::optional<AckReport> report = AckReport::Parse(segment.payload);
  if (!report) return false;
  const bool progress = AcknowledgesNewData(segment);
  if (report->first && progress && segment.echo != 0) {
    SampleRoundTrip(segment.echo);
  } else if (report->reason != AckReason::kNone) {
    SampleReportEcho(report->last_timestamp);
  }
  if (report->range_count() > 0 && !MendHoles(*report)) return false;
  if (!report->first && !progress) return true;

  // A report takes no sequence space.
  const size_t answered = segment.length();
  segment.flags = 0;
  segment.payload = {};
  ProcessStream(segment, report->reason, answered);
  return true;
}

// The ranges are the peer's word: they are only compared with what we sent, and never locate bytes.
// What they bring back is paid for: each report may resend one segment, and one more for each
// segment that a report has first shown to be with the peer, so that however often the peer repeats
// itself, no more goes out than has left the path.
bool PseudoTcpEsack::MendHoles(const AckReport& report) {
  resend_allowance_ = std::min<size_t>(resend_allowance_ + 1, sent_.size());
  const uint32_t last_end = report.range(report.range_count() - 1).end();
  if (SeqDiff(last_end, highest_selective_end_) > 0 && SeqDiff(last_end, snd_nxt_) <= 0) {
    highest_selective_end_ = last_end;
  }
  size_t range_index = 0;
  SeqRange range = report.range(0);
  for (size_t index = 0; index < sent_.size(); ++index) {
    SentSegment& segment = sent_[index];
    if (SeqDiff(segment.seq, report.covered_end) < 0) continue;
    while (SeqDiff(segment.seq, range.end()) >= 0) {
      if (++range_index == report.range_count()) return true;
      range = report.range(range_index);
    }
    if (SeqDiff(segment.seq, range.seq) >= 0 && SeqDiff(segment.end(), range.end()) <= 0) {
      if (!std::exchange(segment.held_by_peer, true)) {
        resend_allowance_ = std::min<size_t>(resend_allowance_ + 1, sent_.size());
      }
      continue;
    }
    const bool overdue = TimeDiff(now_, segment.send_tick) >= int64_t{2} * last_rtt_;
    const bool overtaken = SeqDiff(segment.end(), highest_selective_end_) <= 0;
    if (!overdue || !overtaken || resend_allowance_ == 0) continue;
    --resend_allowance_;
    if (!Retransmit(index)) return false;
  }
  return true;
}

void PseudoTcpEsack::ProcessStream(const Segment& segment, AckReason peer_reason, size_t answered) {
  if (AcknowledgesNewData(segment)) {
    ProcessNewAck(segment);
  } else if (segment.ack == snd_una_) {
    ProcessRepeatedAck(segment, peer_reason);
  }
  AckRequest request = RequestFor(segment);
  const AckReason reason = ReasonFor(segment);
  const bool had_gap = !receive_buffer_.held().empty();
  const Arrival arrival = TakePayload(segment);
  if (arrival.in_order && had_gap) request = AckRequest::kImmediate;
  AttemptSend(request, reason, answered);
  AnnounceReadable();
}

// Congestion control. The sender's state lies in dup_acks_, with recover_ and the two counts of
// transmissions beside it. These are every way into and out of it, in ProcessNewAck,
// ProcessRepeatedAck (with TakeRepeatedAck) and OnRetransmissionTimeout; a duplicate is a report
// whose reason is kEmptyAhead or kDataAhead while data is in flight:
//
//   from      by                          to        cwnd_
//   open      a duplicate                 early     as it is
//   open      new data acknowledged       open      OpenCongestionWindow
//   open      a time-out                  open      8 mss_
//   early     a duplicate but the third   early     as it is
//   early     the third duplicate         recovery  max(cwnd_ + 3 mss_, in_flight() + mss_)
//   early     new data acknowledged       open      OpenCongestionWindow
//   early     a time-out                  open      8 mss_ if lossy, else as it is
//   recovery  a further duplicate         recovery  cwnd_ + mss_
//   recovery  new data short of recover_  recovery  max(cwnd_ - acknowledged + mss_, 8 mss_)
//   recovery  new data reaching recover_  open      max(min(ssthresh_, in_flight() + mss_), 8 mss_)
//   recovery  a time-out                  open      as it is
//   any       a repeat, none in flight    open      as it is
//
// The third duplicate also sets recover_ to snd_nxt_ and ssthresh_ to half of what is in flight, no
// lower than the floor. CongestionWindow gives what the state lets out: cwnd_ when open or in
// recovery, and max(cwnd_ + dup_acks_ * mss_, in_flight() + mss_) when early, since each early
// duplicate stands for a segment that has left the path; early or in recovery, 0 while lossy.
//
// Every way out clears dup_acks_: left at 3, it would put the next acknowledgements through the
// recovery arithmetic instead of growing the window. Lossy (at least as many repeats as first
// transmissions, out of 8 or more) also decides how hard a time-out cuts the window.
//
// Beside these, and in any state, cwnd_ starts again at 8 mss_ after 3.5 s without sending
// (AttemptSend) and when a refused datagram lowers the MTU (LowerMtu), and is raised to that when
// the owner's advice on the MTU is taken (AdjustMtu). None of these moves the state.
void PseudoTcpEsack::ProcessNewAck(const Segment& segment) {
  const uint32_t acknowledged = TakeAcknowledgement(segment);
  rto_base_ = sent_.empty() ? std::nullopt : std::optional(OldestSendTick());
  // Left behind for 2 GiB, it would seem to lie ahead.
  if (SeqDiff(highest_selective_end_, snd_una_) < 0) highest_selective_end_ = snd_una_;

  const uint32_t restart_window = kRestartSegments * mss_;
  if (!in_recovery()) {
    dup_acks_ = 0;
    OpenCongestionWindow();
  } else if (SeqDiff(snd_una_, recover_) < 0) {
    cwnd_ = std::max(cwnd_ - std::min(acknowledged, cwnd_) + mss_, restart_window);
  } else {
    cwnd_ = std::max(std::min(ssthresh_, in_flight() + mss_), restart_window);
    dup_acks_ = 0;
  }
  AnnounceProgress(segment);
}

void PseudoTcpEsack::ProcessRepeatedAck(const Segment& segment, AckReason peer_reason) {
  const bool duplicate =
      peer_reason == AckReason::kEmptyAhead || peer_reason == AckReason::kDataAhead;
  if (!TakeRepeatedAck(segment, duplicate)) return;
  // Nothing is resent here: the ranges of the reports bring back the holes.
  ssthresh_ = std::max(in_flight() / 2, threshold_floor());
  GrowCongestionWindow(kRecoveryDupAcks * mss_);
  cwnd_ = std::max(cwnd_, in_flight() + mss_);
}

void PseudoTcpEsack::OnRetransmissionTimeout() {
  if (!Retransmit(0)) return;
  const bool was_lossy = lossy();
  if (was_lossy || !SampledLately()) DoubleRto();
  if (was_lossy) new_transmissions_ = retransmissions_ = 0;

  // Whatever the branch, the time-out ends any recovery: the segments that the duplicates stood
  // for are no longer known to have left the path.
  if (in_recovery()) {
    if (was_lossy && LowerThresholdFloor()) ssthresh_ = std::min(ssthresh_, threshold_floor());
  } else if (dup_acks_ == 0 || was_lossy) {
    LowerThresholdFloor();
    ssthresh_ = std::max(in_flight() / 2, threshold_floor());
    cwnd_ = kRestartSegments * mss_;
  }
  dup_acks_ = 0;
  rto_base_ = now_;
}

uint32_t PseudoTcpEsack::SendWindow() const { return std::min(snd_wnd_, CongestionWindow()); }

uint32_t PseudoTcpEsack::CongestionWindow() const {
  if (dup_acks_ == 0) return cwnd_;
  if (lossy()) return 0;
  if (in_recovery()) return cwnd_;
  // Each early duplicate stands for a segment that has left the path.
  return std::max(cwnd_ + dup_acks_ * mss_, in_flight() + mss_);
}

// Below ssthresh_, an mss_ for each acknowledgement, unless at least as many segments went out
// again as went out once; above it, about an mss_ for each window acknowledged, and a clean path
// raises the floor.
void PseudoTcpEsack::OpenCongestionWindow() {
  if (cwnd_ < ssthresh_) {
    if (retransmissions_ < new_transmissions_) GrowCongestionWindow(mss_);
    return;
  }
  AvoidCongestion();
  if (!clean()) return;
  floor_segments_ = std::min(floor_segments_ + kFloorStep, kMaxFloorSegments);
  ssthresh_ = std::max(ssthresh_, threshold_floor());
}

uint32_t PseudoTcpEsack::OldestSendTick() const {
  uint32_t oldest = now_;
  for (const SentSegment& segment : sent_) {
    if (segment.held_by_peer) break;
    if (TimeDiff(segment.send_tick, oldest) < 0) oldest = segment.send_tick;
    // Whatever follows a segment that was sent once went out later.
    if (!segment.retransmitted) break;
  }
  return oldest;
}

AckReason PseudoTcpEsack::ReasonFor(const Segment& segment) const {
  const uint32_t expected = receive_buffer_.next();
  const int32_t lead = SeqDiff(segment.seq, expected);
  if (segment.payload.empty()) {
    if (lead == 0) return AckReason::kEmptyInOrder;
    return lead > 0 ? AckReason::kEmptyAhead : AckReason::kEmptyOld;
  }
  if (segment.Covers(expected)) return AckReason::kDataInOrder;
  return lead > 0 ? AckReason::kDataAhead : AckReason::kDataOld;
}

void PseudoTcpEsack::SampleRoundTrip(uint32_t echo) {
  last_sample_time_ = now_;
  const int32_t elapsed = TimeDiff(now_, echo);
  if (elapsed < 0) return;
  last_rtt_ = static_cast<uint32_t>(std::max(elapsed, 1));
  SmoothRoundTrip(last_rtt_);
  uint64_t rto = srtt_ + std::max<uint64_t>(1, uint64_t{3} * rttvar_ / 2);
  if (rto < kShortRtoMs) ++rto;
  rto = std::max(rto, uint64_t{last_rtt_} + kRtoMarginMs);
  rto_ = static_cast<int>(std::min<uint64_t>(rto, kMaxRtoMs));
}

void PseudoTcpEsack::SampleReportEcho(uint32_t echo) {
  if (echo_tick_ && (TimeDiff(echo, *echo_tick_) < 0 || TimeDiff(now_, echo) >= kMaxEchoAgeMs)) {
    return;
  }
  echo_tick_ = echo;
  SampleRoundTrip(echo);
}

bool PseudoTcpEsack::SampledLately() const {
  return last_sample_time_ && TimeDiff(now_, *last_sample_time_) < rto_;
}

void PseudoTcpEsack::DoubleRto() { rto_ = std::min(2 * rto_, kMaxRtoMs); }

void PseudoTcpEsack::AttemptSend(AckRequest request, AckReason reason, size_t answered) {
  if (request == AckRequest::kImmediate) SendReport(reason, answered);
  if (TimeDiff(now_, last_send_) > kIdleRestartMs) cwnd_ = kRestartSegments * mss_;

  const uint32_t window = SendWindow();
  while (const uint32_t length = SendableUnder(window)) {
    // Nagle's rule, unless the short segment can carry an acknowledgement that is due.
    const bool ack_due =
        request == AckRequest::kImmediate || (request == AckRequest::kDelayed && ack_deferred_at_);
    const bool may_wait = !no_delay_ && !ack_due && in_flight() > 0 && in_flight() <= kBurstLimit;
    if (length < mss_ && may_wait) break;
    if (!TransmitNew(length)) break;
    request = AckRequest::kNone;
    if (in_flight() > kBurstLimit) break;
  }
  if (request != AckRequest::kDelayed) return;
  if (ack_deferred_at_) return SendReport(reason, answered);
  ack_deferred_at_ = now_;
}

// One datagram, whatever the peer sent: it lists the ranges nearest the gap, as many as fit, and
// the peer learns of the others as the gap closes. In answer to a segment it takes no more room
// than the segment did, but for the nearest range, so that a stranger's short segments bring back
// no more than they cost.
void PseudoTcpEsack::SendReport(AckReason reason, size_t answered) {
  const AckReport report{.reason = reason,
                         .last_seq = last_received_seq_,
                         .last_timestamp = last_received_timestamp_,
                         .last_receive_tick = last_receive_,
                         .covered_end = receive_buffer_.next()};
  ack_deferred_at_.reset();
  const std::span<const SeqRange> held = receive_buffer_.held();
  const size_t most = std::max(answered, AckReport::kRangesOffset + AckReport::kRangeSize);
  while (true) {
    const size_t room =
        (std::min<size_t>(mss_, most) - AckReport::kRangesOffset) / AckReport::kRangeSize;
    const auto ranges = held.first(std::min(room, held.size()));
    const auto length = static_cast<uint32_t>(report.Write(ranges, payload_area()));
    const WriteResult result = SendPacket(snd_nxt_, Segment::kControlFlag, length);
    if (ranges.empty()) return;
    // A side that only receives has no other way to learn that the path has narrowed.
    if (result == WriteResult::kTooLarge && LowerMtu(length)) continue;
    last_send_ = now_;
    return;
  }
}

// A sender that saw a closed window has nothing in flight to bring it the news again.
int PseudoTcpEsack::WindowUpdateCount(uint32_t old_window) const {
  return old_window < kWindowUnit ? 2 : 1;
}

void PseudoTcpEsack::ProbeWindow() {
  if (SendProbe() && !SampledLately()) DoubleRto();
}

void PseudoTcpEsack::AdjustMtu() {
  SetMssFromAdvice();
  ssthresh_ = std::max(ssthresh_, threshold_floor());
  cwnd_ = std::max(cwnd_, kRestartSegments * mss_);
}

bool PseudoTcpEsack::lossy() const {
  return new_transmissions_ >= kMinLossSample && retransmissions_ >= new_transmissions_;
}

bool PseudoTcpEsack::clean() const {
  return new_transmissions_ >= kMinLossSample && retransmissions_ < new_transmissions_;
}

bool PseudoTcpEsack::LowerThresholdFloor() {
  if (floor_segments_ == kFloorStep) return false;
  floor_segments_ -= kFloorStep;
  return true;
}

}  // namespace p2p
