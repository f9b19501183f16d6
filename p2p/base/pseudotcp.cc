#include "p2p/base/pseudotcp.h"

#include <algorithm>
#include <array>
#include <utility>

#include "base/io/check.h"
#include "base/io/log.h"
#include "base/net/socket_error.h"
#include "base/thread/clock.h"

namespace p2p {
namespace {

using base::TimeDiff;

constexpr std::array<uint32_t, 10> kMtuLadder = {65535, 32000, 17914, 8166, 4352,
                                                 2002,  1492,  1006,  508,  296};
constexpr uint32_t kDefaultMtu = 1006;
// Our own header, and room for those of IP, UDP and a relay.
constexpr uint32_t kPacketOverhead = 116;

constexpr int kAckDelayMs = 100;
constexpr int kIdleClockMs = 4000;
constexpr int kClosedClockMs = 60'000;
constexpr int kProbeGiveUpMs = 15'000;

constexpr uint64_t kRttHistoryWeight = 63;  // Against 1 for a new sample.
// Less than this fraction of the window is not worth a short segment.
constexpr uint32_t kSillyWindowDivisor = 4;

// Far beyond any window. They only keep a peer from making the counts wrap.
constexpr int kMaxDupAcks = 255;
constexpr uint32_t kMaxCongestionWindow = 1U << 30;

constexpr const char* kStateNames[] = {"TCP_LISTEN", "TCP_SYN_SENT", "TCP_SYN_RECEIVED",
                                       "TCP_ESTABLISHED", "TCP_CLOSED"};

}  // namespace

PseudoTcp::PseudoTcp(IPseudoTcpNotify* notify, uint32_t conversation, uint32_t first_seq,
                     const Profile& profile)
    : now_(base::Time()),
      receive_buffer_(profile.receive_capacity, first_seq),
      last_receive_(now_),
      ts_last_ack_(first_seq),
      send_buffer_(profile.send_capacity),
      snd_una_(first_seq),
      snd_nxt_(first_seq),
      last_send_(now_),
      mss_(kMtuLadder.back() - kPacketOverhead),
      rto_(profile.initial_rto_ms),
      ssthresh_(profile.initial_ssthresh),
      cwnd_(profile.restart_segments * mss_),
      recover_(first_seq),
      notify_(notify),
      conversation_(conversation),
      profile_(profile),
      mtu_advice_(kDefaultMtu),
      packet_(Segment::kMaxDatagramSize) {}

int PseudoTcp::Connect() {
  if (state_ != State::TCP_LISTEN) return Fail(kInvalidState);
  now_ = base::Time();
  SetState(State::TCP_SYN_SENT);
  QueueConnect();
  AttemptSend(AckRequest::kNone);
  DCHECK(timer_runs_while_sent());
  return 0;
}

int PseudoTcp::Recv(std::span<char> buffer) {
  if (state_ != State::TCP_ESTABLISHED) return Fail(base::SocketError::kNotConnected);
  if (receive_buffer_.unread() == 0) {
    read_enabled_ = true;
    return Fail(base::SocketError::kWouldBlock);
  }
  const uint32_t count = receive_buffer_.Read(buffer);
  OweWindowUpdate();
  if (!output_deferred_) Flush();
  return static_cast<int>(count);
}

int PseudoTcp::Send(std::string_view data) {
  if (state_ != State::TCP_ESTABLISHED) return Fail(base::SocketError::kNotConnected);
  if (send_buffer_.space() == 0) {
    write_enabled_ = true;
    return Fail(base::SocketError::kWouldBlock);
  }
  const uint32_t count = send_buffer_.Append(data);
  send_owed_ = true;
  if (!output_deferred_) Flush();
  return static_cast<int>(count);
}

void PseudoTcp::Close(bool force) {
  LOG_LIMITED(kError) << "Close(" << (force ? "true" : "false") << ")";
  shutdown_ = force ? Shutdown::kForceful : Shutdown::kGraceful;
}

std::string PseudoTcp::TakeUnread() {
  std::string bytes(receive_buffer_.unread(), '\0');
  receive_buffer_.Read(bytes);
  OweWindowUpdate();
  return bytes;
}

void PseudoTcp::Flush() {
  if (!flush_needed() || state_ == State::TCP_CLOSED) return;
  now_ = base::Time();
  const bool send = std::exchange(send_owed_, false);
  for (; window_updates_owed_ > 0; --window_updates_owed_) AttemptSend(AckRequest::kImmediate);
  if (send) AttemptSend(AckRequest::kNone);
  DCHECK(timer_runs_while_sent());
}

void PseudoTcp::NotifyMTU(uint16_t mtu) {
  mtu_advice_ = std::max<uint32_t>(mtu, kMtuLadder.back());
  if (state_ == State::TCP_ESTABLISHED) AdjustMtu();
}

void PseudoTcp::NotifyClock(uint32_t now) {
  now_ = now;
  // OnRetransmissionTimeout relies on it, when it resends the first segment of sent_.
  DCHECK(timer_runs_while_sent());
  const auto open = [this] { return state_ != State::TCP_CLOSED; };
  if (open() && rto_base_ && IsDue(*rto_base_, rto_)) OnRetransmissionTimeout();
  if (open() && snd_wnd_ == 0 && IsDue(last_send_, rto_)) ProbeWindow();
  if (open() && ack_deferred_at_ && IsDue(*ack_deferred_at_, kAckDelayMs)) SendAcknowledgement();
  // With nothing in flight, no acknowledgement will come to retry a failed first transmission.
  Flush();
  DCHECK(timer_runs_while_sent());
}

bool PseudoTcp::NotifyPacket(std::string_view datagram) {
  if (datagram.size() > Segment::kMaxDatagramSize) {
    LOG_LIMITED(kError) << "packet too large";
    return false;
  }
  const std::optional<Segment> segment = Segment::Parse(datagram);
  if (!segment || !Admit(*segment)) return false;
  if (segment->flags & Segment::kResetFlag) {
    CloseDown(base::SocketError::kReset);
    return true;
  }
  now_ = base::Time();
  last_receive_ = now_;
  const bool taken = Process(*segment);
  DCHECK(timer_runs_while_sent());
  return taken;
}

std::optional<int> PseudoTcp::GetNextClock(uint32_t now) const {
  const bool busy =
      state_ == State::TCP_ESTABLISHED && (send_buffer_.size() > 0 || ack_deferred_at_);
  if (shutdown_ == Shutdown::kForceful) return std::nullopt;
  if (shutdown_ == Shutdown::kGraceful && !busy) return std::nullopt;
  if (state_ == State::TCP_CLOSED) return kClosedClockMs;

  int timeout = kIdleClockMs;
  if (ack_deferred_at_) timeout = std::min(timeout, TimeDiff(*ack_deferred_at_ + kAckDelayMs, now));
  if (rto_base_) timeout = std::min(timeout, TimeDiff(*rto_base_ + rto_, now));
  if (snd_wnd_ == 0) timeout = std::min(timeout, TimeDiff(last_send_ + rto_, now));
  return std::max(timeout, 0);
}

void PseudoTcp::ProcessConnect() {
  if (state_ == State::TCP_LISTEN) {
    SetState(State::TCP_SYN_RECEIVED);
    QueueConnect();
  } else if (state_ == State::TCP_SYN_SENT) {
    Establish();
  }
}

bool PseudoTcp::AcknowledgesNewData(const Segment& segment) const {
  return segment.ack != snd_una_ && segment.ack - snd_una_ <= in_flight();
}

void PseudoTcp::SmoothRoundTrip(uint32_t rtt) {
  if (srtt_ == 0) {
    srtt_ = rtt;
    rttvar_ = rtt / 2;
    return;
  }
  const auto blend = [](uint64_t average, uint32_t sample) {
    return static_cast<uint32_t>((kRttHistoryWeight * average + sample) / (kRttHistoryWeight + 1));
  };
  rttvar_ = blend(rttvar_, rtt > srtt_ ? rtt - srtt_ : srtt_ - rtt);
  srtt_ = blend(srtt_, rtt);
}

uint32_t PseudoTcp::TakeAcknowledgement(const Segment& segment) {
  TakeWindow(segment);
  const uint32_t count = segment.ack - snd_una_;
  snd_una_ = segment.ack;
  send_buffer_.Consume(count);
  while (!sent_.empty() && SeqDiff(sent_.front().end(), snd_una_) <= 0) sent_.pop_front();
  if (!sent_.empty()) {
    sent_.front().length = sent_.front().end() - snd_una_;
    sent_.front().seq = snd_una_;
  }
  return count;
}

void PseudoTcp::AnnounceProgress(const Segment& segment) {
  if (state_ == State::TCP_SYN_RECEIVED && !segment.HasCode(Segment::kConnectCode)) Establish();
  if (write_enabled_ && send_buffer_.size() < profile_.writable_below) {
    write_enabled_ = false;
    notify_->OnWritable(this);
  }
}

PseudoTcp::AckRequest PseudoTcp::RequestFor(const Segment& segment) const {
  if (segment.seq != receive_buffer_.next()) return AckRequest::kImmediate;
  return segment.payload.empty() ? AckRequest::kNone : AckRequest::kDelayed;
}

PseudoTcp::Arrival PseudoTcp::TakePayload(Segment segment) {
  Arrival arrival;
  receive_buffer_.Trim(&segment);
  if (segment.payload.empty()) return arrival;
  const bool in_order = segment.seq == receive_buffer_.next();
  if (segment.is_control() || shutdown_ != Shutdown::kNone) {
    if (in_order) receive_buffer_.Skip(segment.length());
    return arrival;
  }
  // As if it were lost: the peer sends it again.
  if (!in_order && !receive_buffer_.CanHold(segment)) return arrival;
  arrival.in_order = in_order;
  arrival.recovered = receive_buffer_.Store(segment);
  if (!in_order) arrival.held = {segment.seq, segment.length()};
  return arrival;
}

void PseudoTcp::AnnounceReadable() {
  // Data can overtake the end of the handshake, and Recv would refuse it until then.
  if (state_ != State::TCP_ESTABLISHED || receive_buffer_.unread() == 0) return;
  if (std::exchange(read_enabled_, false)) notify_->OnReadable(this);
}

uint32_t PseudoTcp::SendableUnder(uint32_t window) const {
  const uint32_t usable = window - std::min(window, in_flight());
  const uint32_t wanted = std::min(unsent(), mss_);
  if (wanted <= usable) return wanted;
  return usable * kSillyWindowDivisor < window ? 0 : usable;
}

bool PseudoTcp::TransmitNew(uint32_t length) {
  SentSegment segment;
  segment.seq = snd_nxt_;
  segment.control = connect_unsent_;
  segment.length = segment.control ? 1 : length;
  segment.send_tick = now_;
  segment.length = Transmit(segment);
  if (segment.length == 0) {
    LOG_LIMITED(kError) << "transmit failed";
    send_owed_ = true;
    return false;
  }
  sent_.push_back(segment);
  snd_nxt_ = segment.end();
  connect_unsent_ = false;
  if (!rto_base_) rto_base_ = now_;
  OnTransmitted(/*again=*/false);
  return true;
}

bool PseudoTcp::Retransmit(size_t index) {
  SentSegment& segment = sent_[index];
  const uint32_t length = Transmit(segment);
  if (length == 0) {
    CloseDown(base::SocketError::kAborted);
    return false;
  }
  SentSegment rest = segment;
  rest.seq += length;
  rest.length -= length;
  segment.length = length;
  segment.retransmitted = true;
  // Always a later tick than before, so that it is not at once due again.
  segment.send_tick = TimeDiff(now_, segment.send_tick) > 0 ? now_ : now_ + 1;
  if (rest.length > 0) sent_.insert(sent_.begin() + static_cast<ptrdiff_t>(index) + 1, rest);
  OnTransmitted(/*again=*/true);
  return true;
}

PseudoTcp::WriteResult PseudoTcp::SendPacket(uint32_t seq, uint8_t flags, uint32_t length) {
  const Segment segment{
      .conversation = conversation_,
      .seq = seq,
      .ack = receive_buffer_.next(),
      .flags = flags,
      .window = static_cast<uint16_t>(receive_buffer_.window() / profile_.window_unit),
      .timestamp = now_,
      .echo = ts_recent_,
      .payload = {payload_area(), length}};
  segment.WriteHeader(packet_.data());
  ts_last_ack_ = segment.ack;
  OnPacket(segment);
  const WriteResult result =
      notify_->WritePacket(this, {packet_.data(), Segment::kHeaderSize + length});
  if (result == WriteResult::kSuccess || length == 0) ack_deferred_at_.reset();
  return result;
}

bool PseudoTcp::LowerMtu(uint32_t refused_length) {
  do {
    if (mtu_step_ + 1 == kMtuLadder.size()) {
      LOG_LIMITED(kError) << "MTU too small";
      return false;
    }
    mss_ = kMtuLadder[++mtu_step_] - kPacketOverhead;
    cwnd_ = profile_.restart_segments * mss_;
  } while (mss_ >= refused_length);
  OnMtuLowered();
  return true;
}

bool PseudoTcp::TakeRepeatedAck(const Segment& segment, bool duplicate) {
  TakeWindow(segment);
  if (in_flight() == 0) {
    dup_acks_ = 0;
    return false;
  }
  if (!duplicate) return false;
  dup_acks_ = std::min(dup_acks_ + 1, kMaxDupAcks);
  if (dup_acks_ > kRecoveryDupAcks) GrowCongestionWindow(mss_);
  if (dup_acks_ != kRecoveryDupAcks) return false;
  recover_ = snd_nxt_;
  return true;
}

void PseudoTcp::GrowCongestionWindow(uint32_t bytes) {
  cwnd_ = std::min(cwnd_ + bytes, kMaxCongestionWindow);
}

void PseudoTcp::AvoidCongestion() {
  GrowCongestionWindow(std::max<uint32_t>(1, mss_ * mss_ / cwnd_));
}

int PseudoTcp::Fail(int error) {
  error_ = error;
  return -1;
}

void PseudoTcp::SetState(State state) {
  state_ = state;
  LOG_LIMITED(kError) << "State: " << kStateNames[static_cast<int>(state)];
}

void PseudoTcp::Establish() {
  SetState(State::TCP_ESTABLISHED);
  AdjustMtu();
  notify_->OnOpened(this);
}

void PseudoTcp::CloseDown(int error) {
  error_ = error;
  SetState(State::TCP_CLOSED);
  notify_->OnClosed(this, error);
}

void PseudoTcp::QueueConnect() {
  const char code = Segment::kConnectCode;
  send_buffer_.Append({&code, 1});
  connect_unsent_ = true;
}

void PseudoTcp::SetMssFromAdvice() {
  mtu_step_ = 0;
  while (kMtuLadder[mtu_step_] > mtu_advice_) ++mtu_step_;
  mss_ = mtu_advice_ - kPacketOverhead;
}

void PseudoTcp::OweWindowUpdate() {
  const uint32_t old_window = receive_buffer_.window();
  if (!receive_buffer_.ReopenWindow(mss_)) return;
  window_updates_owed_ = std::max(window_updates_owed_, WindowUpdateCount(old_window));
}

bool PseudoTcp::Admit(const Segment& segment) const {
  if (segment.conversation != conversation_) {
    LOG_LIMITED(kError) << "wrong conversation";
    return false;
  }
  if (state_ == State::TCP_CLOSED) {
    LOG_LIMITED(kError) << "closed";
    return false;
  }
  if (!segment.is_control() || (segment.flags & Segment::kResetFlag)) return true;
  if (segment.payload.empty()) {
    LOG_LIMITED(kError) << "Missing control code";
    return false;
  }
  const auto code = static_cast<uint8_t>(segment.payload[0]);
  if (KnowsControlCode(code)) return true;
  LOG_LIMITED(kError) << "Unknown control code: " << int{code};
  return false;
}

uint32_t PseudoTcp::Transmit(const SentSegment& segment) {
  uint32_t length = std::min(segment.length, mss_);
  send_buffer_.Peek(segment.seq - snd_una_, {payload_area(), length});
  const uint8_t flags = segment.control ? Segment::kControlFlag : 0;
  while (true) {
    const WriteResult result = SendPacket(segment.seq, flags, length);
    if (result == WriteResult::kSuccess) break;
    if (result == WriteResult::kFailed) {
      LOG_LIMITED(kError) << "packet failed";
      return 0;
    }
    if (!LowerMtu(length)) return 0;
    length = mss_;
  }
  if (length < segment.length) LOG_LIMITED(kError) << "mss reduced to " << mss_;
  last_send_ = now_;
  return length;
}

bool PseudoTcp::SendProbe() {
  if (IsDue(last_receive_, kProbeGiveUpMs)) {
    CloseDown(base::SocketError::kAborted);
    return false;
  }
  // An old sequence number makes the peer answer, with its window.
  SendPacket(snd_nxt_ - 1, 0, 0);
  last_send_ = now_;
  return true;
}

bool PseudoTcp::IsDue(uint32_t since, int delay_ms) const {
  return TimeDiff(now_, since + delay_ms) >= 0;
}

}  // namespace p2p
