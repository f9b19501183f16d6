// A reliable, ordered byte stream over datagrams. The engine owns no socket and no timer: its owner
// feeds it packets and clock calls, and it answers through IPseudoTcpNotify, from inside those.
//
// This class is what the two variants share: set-up, buffers, segments, the header, the wire and
// when each timer is due. Each variant writes the steps that differ whole (the table above the
// hooks): what a segment does, how to send and acknowledge, and how to answer a time-out. It takes
// no lock.

#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "p2p/base/pseudotcp_buffer.h"

namespace p2p {

class PseudoTcp;

// A callback may read and write, but must neither feed nor delete the engine.
class IPseudoTcpNotify {
 public:
  enum class WriteResult { kSuccess = 0, kTooLarge = 1, kFailed = 2 };

  virtual void OnOpened(PseudoTcp* tcp) = 0;
  // Once, and again after each Recv that found nothing.
  virtual void OnReadable(PseudoTcp* tcp) = 0;
  // After a Send that found no room.
  virtual void OnWritable(PseudoTcp* tcp) = 0;
  virtual void OnClosed(PseudoTcp* tcp, int error) = 0;
  // Must not call the engine at all. A datagram that was dropped counts as a success.
  virtual WriteResult WritePacket(PseudoTcp* tcp, std::string_view packet) = 0;

 protected:
  ~IPseudoTcpNotify() = default;
};

class PseudoTcp {
 public:
  // Scoped, since system headers use these names too.
  enum class State { TCP_LISTEN, TCP_SYN_SENT, TCP_SYN_RECEIVED, TCP_ESTABLISHED, TCP_CLOSED };

  // What GetError gives after a Connect outside TCP_LISTEN. Other errors are those of sockets.
  static constexpr int kInvalidState = 22;

  PseudoTcp(const PseudoTcp&) = delete;
  PseudoTcp& operator=(const PseudoTcp&) = delete;
  virtual ~PseudoTcp() = default;

  State state() const { return state_; }
  virtual int SetOption(int /*option*/, int /*value*/) { return 0; }

  // These give -1 on failure, with the reason in GetError.
  int Connect();
  int Recv(std::span<char> buffer);
  int Send(std::string_view data);
  int GetError() const { return error_; }

  // Sends nothing. GetNextClock tells when the engine is finished: at once if forced, else when the
  // peer has everything.
  void Close(bool force);
  // All that was received in order and not yet read, in any state.
  std::string TakeUnread();

  // From now on Recv and Send write no packets but leave that to Flush, which lets an owner keep
  // all its sending on one thread.
  void DeferOutput() { output_deferred_ = true; }
  bool flush_needed() const { return send_owed_ || window_updates_owed_ > 0; }
  void Flush();

  void NotifyMTU(uint16_t mtu);
  void NotifyClock(uint32_t now);
  // False when the datagram is refused.
  bool NotifyPacket(std::string_view datagram);
  // The milliseconds until NotifyClock is due, or nothing when the engine is finished.
  std::optional<int> GetNextClock(uint32_t now) const;

 protected:
  using WriteResult = IPseudoTcpNotify::WriteResult;

  enum class AckRequest { kNone, kDelayed, kImmediate };

  struct Profile {
    uint32_t receive_capacity;
    uint32_t send_capacity;
    uint32_t writable_below;    // Queued bytes.
    uint32_t window_unit;       // Bytes for each step of the header's window field.
    uint32_t restart_segments;  // cwnd_ in segments at the start, and after the MTU drops.
    uint32_t initial_ssthresh;
    int initial_rto_ms;
  };

  struct SentSegment : SeqRange {
    uint32_t send_tick = 0;
    bool control = false;
    bool retransmitted = false;
    bool held_by_peer = false;
  };

  struct Arrival {
    bool in_order = false;   // The reader has new bytes.
    uint32_t recovered = 0;  // This many of them had waited beyond a gap.
    SeqRange held;           // What has to wait there now.
  };

  static constexpr int kRecoveryDupAcks = 3;

  // Both ends must agree on `first_seq`; on the wire that is 0.
  PseudoTcp(IPseudoTcpNotify* notify, uint32_t conversation, uint32_t first_seq,
            const Profile& profile);

  // The steps of the protocol that differ between the variants. Each is one hook, whose body holds
  // that step's rule whole; the base decides only when a step is due.
  //
  //   step                  called by                        what holds on entry
  //   Process               NotifyPacket                     admitted, not a reset; now_ and
  //                                                          last_receive_ are this arrival's
  //   AttemptSend           Connect, Flush, and the variant  now_ is set
  //   SendAcknowledgement   NotifyClock                      an acknowledgement has waited 100 ms
  //   OnRetransmissionTimeout  NotifyClock                   rto_base_ + rto_ has passed, so sent_
  //                                                          is not empty
  //   ProbeWindow           NotifyClock                      snd_wnd_ is 0, rto_ since last_send_
  //   AdjustMtu             Establish, NotifyMTU             TCP_ESTABLISHED
  //
  // Within a variant, Process takes a new acknowledgement in ProcessNewAck (which also restarts the
  // timer), a repeated one in ProcessRepeatedAck, and the payload through TakePayload; AttemptSend
  // sends under SendWindow.
  virtual bool Process(const Segment& segment) = 0;
  virtual void AttemptSend(AckRequest request) = 0;
  virtual void SendAcknowledgement() = 0;
  // Retransmits the first segment, answers the loss, and restarts the timer.
  virtual void OnRetransmissionTimeout() = 0;
  // SendProbe, then the variant's rule for rto_.
  virtual void ProbeWindow() = 0;
  // SetMssFromAdvice, then the variant's rule for the windows.
  virtual void AdjustMtu() = 0;

  // Smaller hooks, called from inside the shared machinery:
  //
  //   KnowsControlCode      Admit, for every control segment with a code
  //   WindowUpdateCount     Recv and TakeUnread, when reading has reopened the window
  //   OnMtuLowered          LowerMtu, after a refused datagram moved mss_ down the ladder
  //   OnPacket              SendPacket, for every datagram, just before it is written
  //   OnTransmitted         TransmitNew and Retransmit, after a segment went out
  virtual bool KnowsControlCode(uint8_t code) const { return code == Segment::kConnectCode; }
  // How often to tell the peer of a window that has grown from `old_window`.
  virtual int WindowUpdateCount(uint32_t old_window) const = 0;
  virtual void OnMtuLowered() {}
  virtual void OnPacket(const Segment& /*outgoing*/) {}
  virtual void OnTransmitted(bool again) = 0;

  // Receiving, in the order of use.
  // Answers a connect in TCP_LISTEN, and ends the handshake in TCP_SYN_SENT.
  void ProcessConnect();
  bool AcknowledgesNewData(const Segment& segment) const;
  void SmoothRoundTrip(uint32_t rtt);
  // Takes the peer's window and frees what it acknowledged; returns the number of bytes. The timer
  // is the caller's to restart.
  uint32_t TakeAcknowledgement(const Segment& segment);
  void TakeWindow(const Segment& segment) { snd_wnd_ = segment.window * profile_.window_unit; }
  // After a new acknowledgement: ends a handshake that waited for one, and pays an owed OnWritable.
  void AnnounceProgress(const Segment& segment);
  // At once for a segment that is not the one expected next; later for data that is.
  AckRequest RequestFor(const Segment& segment) const;
  // Stores the payload; passes over it for a control segment, or after Close.
  Arrival TakePayload(Segment segment);
  // OnReadable, unless it was signalled and Recv has not yet found the buffer empty.
  void AnnounceReadable();

  // Sending.
  uint32_t in_flight() const { return snd_nxt_ - snd_una_; }
  uint32_t unsent() const { return send_buffer_.size() - in_flight(); }
  // The size of the next new segment under `window`; 0 if only a silly one would fit.
  uint32_t SendableUnder(uint32_t window) const;
  // Sends the next `length` unsent bytes, or the queued connect, as a new segment. When that
  // fails they stay unsent, and the next Flush tries again.
  bool TransmitNew(uint32_t length);
  // Closes the connection when it fails.
  bool Retransmit(size_t index);
  // Sends the first `length` bytes of the payload area.
  WriteResult SendPacket(uint32_t seq, uint8_t flags, uint32_t length);
  char* payload_area() { return packet_.data() + Segment::kHeaderSize; }
  // Steps down the ladder until a segment is smaller than `refused_length`.
  bool LowerMtu(uint32_t refused_length);
  // The ladder step and mss_ for the path MTU that the owner gave.
  void SetMssFromAdvice();
  // After 15 s without a word from the peer, closes the connection and returns false; else sends a
  // probe that makes the peer tell its window.
  bool SendProbe();

  // Each variant keeps its ways into and out of recovery together, beside its acknowledgements.
  bool in_recovery() const { return dup_acks_ >= kRecoveryDupAcks; }
  // Takes the window of an acknowledgement that acknowledges nothing new, and counts it when it is
  // a `duplicate` and data is in flight; with nothing in flight, the count starts again at 0. True
  // when it is the third, which begins a recovery from snd_nxt_: the variant then sets the windows.
  // Each later one grows cwnd_ by mss_ here, for the segment that has left the path.
  bool TakeRepeatedAck(const Segment& segment, bool duplicate);
  void GrowCongestionWindow(uint32_t bytes);
  void AvoidCongestion();

  uint32_t now_;  // Read once for each operation.

  ReceiveBuffer receive_buffer_;
  uint32_t last_receive_;
  uint32_t ts_recent_ = 0;  // The peer's timestamp that we echo.
  uint32_t ts_last_ack_;    // What our latest segment acknowledged.
  std::optional<uint32_t> ack_deferred_at_;

  ByteRing send_buffer_;  // Starts at snd_una_.
  std::deque<SentSegment> sent_;
  uint32_t snd_una_;
  uint32_t snd_nxt_;
  uint32_t snd_wnd_ = 1;
  uint32_t last_send_;
  uint32_t mss_;

  // Runs exactly while sent_ is not empty. A debug build checks it as each operation that can
  // send, or take an acknowledgement, ends.
  std::optional<uint32_t> rto_base_;
  int rto_;
  uint32_t srtt_ = 0;  // 0 until there is a sample.
  uint32_t rttvar_ = 0;

  uint32_t ssthresh_;
  uint32_t cwnd_;
  int dup_acks_ = 0;
  uint32_t recover_;

 private:
  enum class Shutdown { kNone, kGraceful, kForceful };

  int Fail(int error);
  void SetState(State state);
  void Establish();
  void CloseDown(int error);
  void QueueConnect();
  void OweWindowUpdate();
  bool Admit(const Segment& segment) const;
  // The number of bytes that went out, or 0.
  uint32_t Transmit(const SentSegment& segment);
  bool IsDue(uint32_t since, int delay_ms) const;
  bool timer_runs_while_sent() const { return rto_base_.has_value() == !sent_.empty(); }

  IPseudoTcpNotify* const notify_;
  const uint32_t conversation_;
  const Profile profile_;
  State state_ = State::TCP_LISTEN;
  Shutdown shutdown_ = Shutdown::kNone;
  int error_ = 0;
  bool read_enabled_ = true;
  bool write_enabled_ = false;
  bool connect_unsent_ = false;

  bool output_deferred_ = false;
  bool send_owed_ = false;
  int window_updates_owed_ = 0;

  uint32_t mtu_advice_;
  size_t mtu_step_ = 0;
  std::vector<char> packet_;  // Where each datagram is put together.
};

}  // namespace p2p
