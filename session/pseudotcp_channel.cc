#include "session/pseudotcp_channel.h"

#include <utility>

#include "base/net/socket_server.h"
#include "p2p/base/port_allocator.h"
#include "p2p/base/pseudotcp_esack.h"
#include "p2p/base/pseudotcp_naive.h"
#include "session/session.h"
#include "session/session_manager.h"

namespace p2p {
namespace {

using base::SocketError;
using base::StreamResult;
using base::StreamState;

constexpr int kSelectiveVersion = 1;
// Room for a whole window of the selective engine.
constexpr int kReceiveBufferSize = 393'216;
constexpr uint32_t kConversation = 0;
constexpr int kOpenEvents = base::kStreamOpen | base::kStreamRead | base::kStreamWrite;

std::unique_ptr<PseudoTcp> MakeEngine(int peer_version, IPseudoTcpNotify* notify) {
  if (peer_version < kSelectiveVersion) {
    return std::make_unique<PseudoTcpNaive>(notify, kConversation);
  }
  return std::make_unique<PseudoTcpEsack>(notify, kConversation);
}

std::optional<uint16_t> EstimateMtu(base::SocketFactory& factory,
                                    const base::SocketAddress& remote) {
  const auto socket = factory.CreateSocket(base::SocketType::kDatagram);
  uint16_t mtu = 0;
  if (!socket || socket->Connect(remote) < 0 || socket->EstimateMTU(&mtu) < 0) return std::nullopt;
  return mtu;
}

}  // namespace

class PseudoTcpChannel::InternalStream final : public base::StreamInterface {
 public:
  explicit InternalStream(std::shared_ptr<PseudoTcpChannel> channel)
      : channel_(std::move(channel)) {}
  ~InternalStream() override { Close(); }

  StreamState GetState() const override {
    return channel_ ? channel_->GetState() : StreamState::kClosed;
  }

  StreamResult Read(void* buffer, size_t size, size_t* count, int* error) override {
    int code = SocketError::kNotConnected;
    const int moved = channel_ ? channel_->Read({static_cast<char*>(buffer), size}, &code) : -1;
    return ToResult(moved, code, count, error);
  }

  StreamResult Write(const void* data, size_t size, size_t* count, int* error) override {
    int code = SocketError::kNotConnected;
    const int moved =
        channel_ ? channel_->Write({static_cast<const char*>(data), size}, &code) : -1;
    return ToResult(moved, code, count, error);
  }

  void Close() override {
    if (const auto channel = std::exchange(channel_, nullptr)) channel->CloseStream();
  }

  std::optional<uint64_t> GetSize() override { return std::nullopt; }
  bool ReserveSize(uint64_t /*size*/) override { return true; }
  bool Rewind() override { return false; }

 private:
  static StreamResult ToResult(int moved, int code, size_t* count, int* error) {
    if (moved > 0) return Moved(static_cast<size_t>(moved), count);
    if (moved == 0 || base::IsBlockingError(code)) return StreamResult::kBlock;
    return Failed(code, error);
  }

  std::shared_ptr<PseudoTcpChannel> channel_;
};

std::shared_ptr<PseudoTcpChannel> PseudoTcpChannel::Create(base::Thread* stream_thread,
                                                           Session* session) {
  return std::shared_ptr<PseudoTcpChannel>(new PseudoTcpChannel(stream_thread, session));
}

PseudoTcpChannel::PseudoTcpChannel(base::Thread* stream_thread, Session* session)
    : signaling_thread_(session->session_manager()->signaling_thread()),
      worker_thread_(session->session_manager()->worker_thread()),
      stream_thread_(stream_thread),
      session_(session),
      clock_(worker_thread_, [this] { OnClock(); }) {}

bool PseudoTcpChannel::Connect(const std::string& channel_name) {
  if (self_ || !session_) return false;
  if (const std::lock_guard lock(mutex_); stream_closed_) return false;
  self_ = shared_from_this();

  const int version = session_->remote_protocol_version();
  TransportChannel* channel = session_->CreateChannel(channel_name);
  channel->Destroyed.Connect(&signaling_slots_, [this](auto*) { OnChannelDestroyed(); });
  channel->SetOption(base::SocketOption::kDontFragment, 1);
  if (version == kSelectiveVersion) {
    channel->SetOption(base::SocketOption::kReceiveBufferSize, kReceiveBufferSize);
  }
  relay_first_ = !channel->prefer_relay();
  const bool initiator = session_->initiator();
  worker_thread_->InvokeOrRun([&] { Attach(channel, version, initiator); });
  return true;
}

std::unique_ptr<base::StreamCounter> PseudoTcpChannel::GetStream() {
  const std::lock_guard lock(mutex_);
  if (stream_ || stream_closed_) return nullptr;
  auto stream = std::make_unique<InternalStream>(shared_from_this());
  stream_ = stream.get();
  auto counter = std::make_unique<base::StreamCounter>(std::move(stream));
  counter_ = counter.get();
  stream_calls_.emplace();
  // A latecomer still hears what has happened.
  if (close_error_) {
    AnnounceEnd();
  } else if (tcp_ && tcp_->state() == PseudoTcp::State::TCP_ESTABLISHED) {
    PostEvent(kOpenEvents);
  }
  return counter;
}

base::StreamCounter* PseudoTcpChannel::stream() const {
  const std::lock_guard lock(mutex_);
  return counter_;
}

void PseudoTcpChannel::SetAllocationOrder(bool relay_first, bool force) {
  TransportChannel* current = channel();
  if (!current) return;
  relay_first = relay_first || current->prefer_relay();
  if (std::exchange(relay_first_, relay_first) == relay_first && !force) return;
  const PhaseOrder& order = relay_first ? kRelayFirstOrder : kUdpFirstOrder;
  current->SetAllocationOrder({order.begin(), order.end()});
  current->RestartAllocation();
}

StreamState PseudoTcpChannel::GetState() const {
  const std::lock_guard lock(mutex_);
  if (!remainder_.empty()) return StreamState::kOpen;
  if (!tcp_) return StreamState::kOpening;
  if (tcp_->state() == PseudoTcp::State::TCP_ESTABLISHED) return StreamState::kOpen;
  return close_error_ ? StreamState::kClosed : StreamState::kOpening;
}

int PseudoTcpChannel::Read(std::span<char> buffer, int* error) {
  const std::lock_guard lock(mutex_);
  if (!remainder_.empty()) return ReadRemainder(buffer);
  if (!tcp_) return 0;
  const int count = tcp_->Recv(buffer);
  *error = tcp_->GetError();
  // The engine tells of new data only after a read that found none.
  if (count > 0) OnReadable(tcp_.get());
  if (tcp_->flush_needed()) RequestService();
  return count;
}

int PseudoTcpChannel::Write(std::string_view data, int* error) {
  const std::lock_guard lock(mutex_);
  if (!tcp_) return 0;
  const int count = tcp_->Send(data);
  *error = tcp_->GetError();
  if (count > 0) RequestService();
  return count;
}

void PseudoTcpChannel::CloseStream() {
  const std::lock_guard lock(mutex_);
  stream_closed_ = true;
  stream_ = nullptr;
  counter_ = nullptr;
  stream_calls_.reset();
  if (!tcp_) return;
  // Two sides that both closed behind full windows would wait for each other for ever.
  tcp_->TakeUnread();
  tcp_->Close(/*force=*/false);
  RequestService();
}

void PseudoTcpChannel::DeliverEvent(int events, int error) {
  std::unique_lock lock(mutex_);
  if (events & base::kStreamRead) read_event_pending_ = false;
  InternalStream* stream = stream_;
  lock.unlock();
  stream->SignalEvent(stream, events, error);
}

void PseudoTcpChannel::Attach(TransportChannel* channel, int peer_version, bool initiator) {
  channel->WritableChanged.Connect(&worker_slots_, [this](auto*) { OnWritableChanged(); });
  channel->PacketReceived.Connect(&worker_slots_, [this](auto*, auto packet) { OnPacket(packet); });
  channel->RouteChanged.Connect(&worker_slots_,
                                [this](auto*, auto& remote) { OnRouteChanged(remote); });
  const std::lock_guard lock(mutex_);
  channel_ = channel;
  tcp_ = MakeEngine(peer_version, this);
  tcp_->DeferOutput();
  // The stream thread may have got in since Connect looked.
  if (stream_closed_) tcp_->Close(/*force=*/false);
  ready_to_connect_ = initiator;
  RequestService();
}

void PseudoTcpChannel::Detach() {
  worker_slots_.DisconnectAll();
  clock_.Stop();
  const std::lock_guard lock(mutex_);
  if (tcp_) {
    // What was written last gets its one chance.
    tcp_->Flush();
    EndInput(0);
    tcp_->Close(/*force=*/true);
    tcp_.reset();
  }
  channel_ = nullptr;
  worker_thread_->Clear(&worker_calls_);
}

void PseudoTcpChannel::OnWritableChanged() {
  const std::lock_guard lock(mutex_);
  if (tcp_ && ready_to_connect_) RequestService();
}

void PseudoTcpChannel::OnPacket(std::string_view packet) {
  const std::lock_guard lock(mutex_);
  if (!tcp_) return;
  tcp_->NotifyPacket(packet);
  AdjustClock();
}

void PseudoTcpChannel::OnRouteChanged(const base::SocketAddress& remote) {
  // The estimate may take a while, and need not hold up the stream thread.
  const std::optional<uint16_t> mtu = EstimateMtu(*worker_thread_->socketserver(), remote);
  const std::lock_guard lock(mutex_);
  if (tcp_ && mtu) tcp_->NotifyMTU(*mtu);
}

void PseudoTcpChannel::OnClock() {
  const std::lock_guard lock(mutex_);
  if (!tcp_) return;
  tcp_->NotifyClock(base::Time());
  AdjustClock();
}

void PseudoTcpChannel::Serve() {
  const std::lock_guard lock(mutex_);
  service_pending_ = false;
  if (!tcp_) return;
  if (ready_to_connect_ && channel_->writable()) {
    ready_to_connect_ = false;
    tcp_->Connect();
  }
  tcp_->Flush();
  AdjustClock();
}

TransportChannel* PseudoTcpChannel::channel() const {
  const std::lock_guard lock(mutex_);
  return channel_;
}

void PseudoTcpChannel::OnChannelDestroyed() {
  const auto self = std::move(self_);
  session_ = nullptr;
  signaling_slots_.DisconnectAll();
  worker_thread_->InvokeOrRun([this] { Detach(); });
  signaling_thread_->Clear(&signaling_calls_);
}

void PseudoTcpChannel::OnOpened(PseudoTcp* /*tcp*/) { PostEvent(kOpenEvents); }

void PseudoTcpChannel::OnReadable(PseudoTcp* /*tcp*/) {
  if (!read_event_pending_) PostEvent(base::kStreamRead);
}

void PseudoTcpChannel::OnWritable(PseudoTcp* /*tcp*/) { PostEvent(base::kStreamWrite); }

void PseudoTcpChannel::OnClosed(PseudoTcp* /*tcp*/, int error) { EndInput(error); }

PseudoTcpChannel::WriteResult PseudoTcpChannel::WritePacket(PseudoTcp* /*tcp*/,
                                                            std::string_view packet) {
  if (channel_->SendPacket(packet) > 0) return WriteResult::kSuccess;
  const int error = channel_->GetError();
  if (base::IsBlockingError(error)) return WriteResult::kSuccess;
  return error == SocketError::kMessageTooLong ? WriteResult::kTooLarge : WriteResult::kFailed;
}

void PseudoTcpChannel::RequestService() {
  if (std::exchange(service_pending_, true)) return;
  worker_thread_->Post(&worker_calls_, [this] { Serve(); });
}

void PseudoTcpChannel::AdjustClock() {
  const uint32_t now = base::Time();
  const std::optional<int> timeout = tcp_->GetNextClock(now);
  if (!timeout) {
    tcp_.reset();
    signaling_thread_->Post(&signaling_calls_, [this] { session_->DestroyChannel(channel()); });
    return;
  }
  // Nearly every packet moves the deadline later. A call that comes early does no harm.
  const uint32_t due = now + *timeout;
  if (clock_.pending() && base::TimeDiff(due, clock_due_) >= 0) return;
  clock_due_ = due;
  clock_.Start(*timeout);
}

// The peer was told that these bytes arrived, so they outlive the engine.
void PseudoTcpChannel::EndInput(int error) {
  if (close_error_) return;
  close_error_ = error;
  remainder_ = tcp_->TakeUnread();
  AnnounceEnd();
}

void PseudoTcpChannel::AnnounceEnd() {
  if (remainder_.empty()) return PostEvent(base::kStreamClose, *close_error_);
  if (!read_event_pending_) PostEvent(base::kStreamRead);
}

int PseudoTcpChannel::ReadRemainder(std::span<char> buffer) {
  const size_t count = remainder_.copy(buffer.data(), buffer.size());
  remainder_.erase(0, count);
  if (count > 0) AnnounceEnd();
  return static_cast<int>(count);
}

void PseudoTcpChannel::PostEvent(int events, int error) {
  if (!stream_) return;
  if (events & base::kStreamRead) read_event_pending_ = true;
  stream_thread_->Post(&*stream_calls_, [this, events, error] { DeliverEvent(events, error); });
}

}  // namespace p2p
