// Turns one of a session's datagram channels into a reliable byte stream.
//
// It is created and connected on the signaling thread. The stream is used on the stream thread,
// which gets its events. Packets and timers belong to the worker thread alone. Any of the three may
// be the same. The lock is never held while a thread waits for another or an event is delivered.
//
// The open stream and the session's channel each keep it alive, so they and the creator's pointer
// may go in any order. Closing the stream still delivers what was written, for as long as the
// session lasts. The close event comes once everything that was received has been read.

#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "base/thread/thread.h"
#include "base/thread/timer.h"
#include "http/stream_counter.h"
#include "p2p/base/pseudotcp.h"
#include "p2p/base/transport_channel.h"

namespace p2p {

class Session;

class PseudoTcpChannel final : public std::enable_shared_from_this<PseudoTcpChannel>,
                               private IPseudoTcpNotify {
 public:
  // `session` is borrowed for Connect, and `stream_thread` for as long as the stream is open.
  static std::shared_ptr<PseudoTcpChannel> Create(base::Thread* stream_thread, Session* session);

  // False when called before, or when the stream has been closed.
  bool Connect(const std::string& channel_name);

  // Hands the one stream over; later calls give null. Any thread may call it.
  std::unique_ptr<base::StreamCounter> GetStream();
  // That stream, until it is closed.
  base::StreamCounter* stream() const;

  // Starts the search for a path again if that changes its order, or with `force`.
  void SetAllocationOrder(bool relay_first, bool force);

  // Never fired: the stream's close event tells the same.
  base::Signal<PseudoTcpChannel*> SignalChannelClosed;

 private:
  class InternalStream;

  PseudoTcpChannel(base::Thread* stream_thread, Session* session);

  // On the stream thread.
  base::StreamState GetState() const;
  // The bytes moved, or -1 with `error` set.
  int Read(std::span<char> buffer, int* error);
  int Write(std::string_view data, int* error);
  void CloseStream();
  void DeliverEvent(int events, int error);

  // On the worker thread.
  void Attach(TransportChannel* channel, int peer_version, bool initiator);
  void Detach();
  void OnWritableChanged();
  void OnPacket(std::string_view packet);
  void OnRouteChanged(const base::SocketAddress& remote);
  void OnClock();
  void Serve();

  // On the signaling thread.
  TransportChannel* channel() const;
  void OnChannelDestroyed();

  // With the lock held.
  void OnOpened(PseudoTcp* tcp) override;
  void OnReadable(PseudoTcp* tcp) override;
  void OnWritable(PseudoTcp* tcp) override;
  void OnClosed(PseudoTcp* tcp, int error) override;
  WriteResult WritePacket(PseudoTcp* tcp, std::string_view packet) override;
  void RequestService();
  void AdjustClock();
  void EndInput(int error);
  void AnnounceEnd();
  int ReadRemainder(std::span<char> buffer);
  void PostEvent(int events, int error = 0);

  base::Thread* const signaling_thread_;
  base::Thread* const worker_thread_;
  base::Thread* const stream_thread_;

  // The signaling thread's.
  Session* session_;
  std::shared_ptr<PseudoTcpChannel> self_;  // While the session's channel exists.
  bool relay_first_ = false;
  base::HasSlots signaling_slots_;
  base::MessageHandler signaling_calls_;

  // The worker thread's.
  base::Timer clock_;
  uint32_t clock_due_ = 0;
  base::HasSlots worker_slots_;
  base::MessageHandler worker_calls_;

  // Guards the rest, and every call into the engine.
  mutable std::mutex mutex_;
  TransportChannel* channel_ = nullptr;
  std::unique_ptr<PseudoTcp> tcp_;  // Only while there is a channel.
  bool ready_to_connect_ = false;
  bool service_pending_ = false;

  base::StreamCounter* counter_ = nullptr;
  InternalStream* stream_ = nullptr;
  std::optional<base::MessageHandler> stream_calls_;  // While the stream is open.
  bool stream_closed_ = false;
  bool read_event_pending_ = false;

  std::optional<int> close_error_;  // Set once nothing more can arrive.
  std::string remainder_;           // What had been received by then, and not yet read.
};

}  // namespace p2p
