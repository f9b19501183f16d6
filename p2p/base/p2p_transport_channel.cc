#include "p2p/base/p2p_transport_channel.h"

#include <algorithm>
#include <utility>

#include "base/thread/thread.h"
#include "p2p/base/connection.h"
#include "p2p/base/connection_order.h"
#include "p2p/base/port.h"
#include "p2p/base/port_allocator.h"
#include "p2p/base/statistics.h"
#include "p2p/base/transport.h"

namespace p2p {
namespace {

enum MessageId : uint32_t { kSort = 1, kReset = 4, kSendPacket = 5 };

constexpr int kPingDelayMs = 480;
constexpr int kNextGenerationDelayMs = 20'000;
// Stands in for the socket's send buffer when packets come from another thread.
constexpr size_t kMaxBytesForWorker = 1 << 20;
// Several times what a peer gathers on its networks. Each costs a connection on every port.
constexpr size_t kMaxRemoteCandidates = 64;
// The pairs of a few generations on both sides. Connections outlive the generations that made
// them, and only one of them is pinged at a time, so without a bound they pile up faster than they
// fail, and a working one waits ever longer for its first check.
constexpr size_t kMaxConnections = 256;

// Failed, and to be deleted once the current message is over.
bool IsDying(const Connection& connection) {
  return !connection.readable() && connection.write_state() == WriteState::kTimedOut;
}

void FileRemoteCandidate(const SessionID& session_id, const Candidate& candidate) {
  remoteCandidateMsg record;
  record.candidate = {.port_type = candidate.type,
                      .address = candidate.address.ToString(),
                      .preference = FormatPreference(candidate.preference),
                      .protocol = candidate.protocol,
                      .generation = std::to_string(candidate.generation)};
  p2pStatistics::Instance()->AddConnflowMsg(session_id, record);
}

void FileSwitch(const SessionID& session_id, const Connection* from, const Connection* to) {
  connBestMsg record;
  if (from) {
    record.old_connection = from->stat_fields();
    record.old_preference = FormatPreference(from->preference());
  }
  if (to) {
    record.new_connection = to->stat_fields();
    record.new_preference = FormatPreference(to->preference());
  }
  p2pStatistics::Instance()->AddConnflowMsg(session_id, record);
}

}  // namespace

P2PTransportChannel::P2PTransportChannel(std::string name, std::string session_type,
                                         Transport* transport, PortAllocator* allocator,
                                         SessionID session_id)
    : TransportChannelImpl(std::move(name), std::move(session_type), std::move(session_id)),
      transport_(transport),
      allocator_(allocator),
      worker_thread_(base::Thread::Current()),
      ping_timer_(worker_thread_, [this] { Ping(); }),
      signaling_timer_(worker_thread_, [this] { RequestSignaling(); }) {}

P2PTransportChannel::~P2PTransportChannel() {
  ClearState();
  P2PTransportChannel::ReportStatistics();
}

void P2PTransportChannel::OnMessage(base::Message& message) {
  switch (message.id) {
    case kSort:
      return SortConnections();
    case kReset:
      return Reset();
    case kSendPacket:
      bytes_for_worker_ -= message.value<std::string>().size();
      SendPacket(message.value<std::string>());
      return;
  }
}

int P2PTransportChannel::SendPacket(std::string_view packet) {
  if (!worker_thread_->IsCurrent()) return SendFromOtherThread(packet);
  if (!best_connection_) return Fail(base::SocketError::kWouldBlock);
  const int sent = best_connection_->Send(packet);
  return sent < 0 ? Fail(best_connection_->GetError()) : sent;
}

int P2PTransportChannel::SendFromOtherThread(std::string_view packet) {
  if (!writable() || bytes_for_worker_ >= kMaxBytesForWorker) {
    return Fail(base::SocketError::kWouldBlock);
  }
  bytes_for_worker_ += packet.size();
  worker_thread_->Post(this, kSendPacket, base::MakeMessageData(std::string(packet)));
  return static_cast<int>(packet.size());
}

int P2PTransportChannel::Fail(int error) {
  error_ = error;
  return -1;
}

int P2PTransportChannel::SetOption(base::SocketOption option, int value) {
  const auto [entry, added] = options_.try_emplace(option, value);
  if (!added && std::exchange(entry->second, value) == value) return 0;
  for (Port* port : ports_) port->SetOption(option, value);
  return 0;
}

void P2PTransportChannel::ReportStatistics() {
  ChannelStatMsg record;
  record.state = {readable() ? 'R' : '_', writable() ? 'W' : '_'};
  p2pStatistics::Instance()->AddChannelMsg(session_id(), record);
}

void P2PTransportChannel::Connect() {
  ReportStatistics();
  ping_timer_.Start(0);
  RequestSignaling();
}

void P2PTransportChannel::Reset() {
  if (!worker_thread_->IsCurrent()) {
    worker_thread_->Post(this, kReset);
    return;
  }
  best_connection_ = nullptr;
  connections_.clear();
  ports_.clear();
  allocator_sessions_.clear();
  remote_candidates_.clear();

  waiting_for_signaling_ = pinging_started_ = sort_pending_ = was_writable_ = false;
  was_timed_out_ = true;
  worker_thread_->Clear(this, kSort);
  worker_thread_->Clear(this, kReset);
  signaling_timer_.Stop();
  ping_timer_.Start(0);

  if (SetReadable(false) && SetWritable(false) && transport_->connect_requested())
    RequestSignaling();
}

// False when a slot has destroyed the channel.
bool P2PTransportChannel::RequestSignaling() {
  waiting_for_signaling_ = true;
  return SignalingRequested();
}

void P2PTransportChannel::OnSignalingReady() {
  if (!std::exchange(waiting_for_signaling_, false)) return;
  AddAllocatorSession(allocator_->CreateSession(name(), session_type(), session_id(), carrier()));
  // The channel may have recovered since it asked, and then nothing would stop this timer.
  if (!writable()) signaling_timer_.Start(kNextGenerationDelayMs);
}

void P2PTransportChannel::AddAllocatorSession(std::unique_ptr<PortAllocatorSession> owned_session) {
  PortAllocatorSession* const session = owned_session.get();
  session->set_generation(static_cast<uint32_t>(allocator_sessions_.size()));
  if (const std::vector<int> order = allocation_order(); order.size() == kAllocationPhases) {
    session->SetAllocationOrder({order[0], order[1], order[2], order[3]});
  }
  allocator_sessions_.push_back(std::move(owned_session));
  // The older ports keep their connections, but are not paired with new candidates.
  ports_.clear();

  session->PortReady.Connect(this, &P2PTransportChannel::OnPortReady);
  session->CandidatesReady.Connect(this, &P2PTransportChannel::OnCandidatesReady);
  session->GetInitialPorts();
  if (pinging_started_) session->StartGetAllPorts();
}

void P2PTransportChannel::OnPortReady(PortAllocatorSession* /*session*/, Port* port) {
  for (const auto& [option, value] : options_) port->SetOption(option, value);
  ports_.push_back(port);
  port->SignalUnknownAddress.Connect(this, &P2PTransportChannel::OnUnknownAddress);
  port->SignalDestroyed.Connect(this, [this](Port* destroyed) { std::erase(ports_, destroyed); });

  for (const RemoteCandidate& remote : remote_candidates_) {
    CreateConnection(port, remote.candidate, remote.origin);
  }
  SortConnections();
}

void P2PTransportChannel::OnCandidatesReady(PortAllocatorSession* /*session*/,
                                            const std::vector<Candidate>& candidates) {
  for (const Candidate& candidate : candidates) {
    if (!CandidateReady(this, candidate)) return;
  }
}

void P2PTransportChannel::OnCandidate(const Candidate& candidate) {
  if (!HasRoomFor(candidate)) return;
  FileRemoteCandidate(session_id(), candidate);
  CreateConnections(candidate, nullptr);
  SortConnections();
}

// A NAT shows the peer at an address that the peer itself does not know. Its user name, which only
// ever travelled through the signaling, vouches for it.
void P2PTransportChannel::OnUnknownAddress(Port* port, const base::SocketAddress& address,
                                           const StunMessage& request,
                                           const std::string& remote_username) {
  const auto known = std::find_if(
      remote_candidates_.begin(), remote_candidates_.end(),
      [&](const RemoteCandidate& remote) { return remote.candidate.username == remote_username; });
  if (known == remote_candidates_.end()) {
    return port->SendBindingErrorResponse(request, address, kStunStaleCredentials);
  }

  Candidate candidate = known->candidate;
  candidate.address = address;
  if (!HasRoomFor(candidate))
    return port->SendBindingErrorResponse(request, address, kStunServerError);
  FileRemoteCandidate(session_id(), candidate);
  if (!CreateConnections(candidate, port)) {
    return port->SendBindingErrorResponse(request, address, kStunServerError);
  }
  port->SendBindingResponse(request, address);
  SortConnections();
}

// Whether `origin_port`, at which the candidate's check arrived, has a connection to it now.
bool P2PTransportChannel::CreateConnections(const Candidate& candidate, Port* origin_port) {
  const CandidateOrigin elsewhere =
      origin_port ? CandidateOrigin::kOtherPort : CandidateOrigin::kSignaling;
  std::vector<Port*> ports(ports_.rbegin(), ports_.rend());
  if (origin_port && std::find(ports.begin(), ports.end(), origin_port) == ports.end()) {
    ports.push_back(origin_port);
  }

  bool origin_connected = false;
  for (Port* port : ports) {
    if (port == origin_port) {
      origin_connected = CreateConnection(port, candidate, CandidateOrigin::kThisPort);
    } else {
      CreateConnection(port, candidate, elsewhere);
    }
  }
  RememberRemoteCandidate(candidate, elsewhere);
  return origin_connected;
}

bool P2PTransportChannel::CreateConnection(Port* port, const Candidate& candidate,
                                           CandidateOrigin origin) {
  if (const Connection* existing = port->GetConnection(candidate.address)) {
    return existing->remote_candidate().IsEquivalent(candidate);
  }
  if (!MakeRoomForConnection()) return false;
  Connection* const connection = port->CreateConnection(candidate, origin);
  if (!connection) return false;

  connections_.push_back(connection);
  connection->SignalReadPacket.Connect(
      this, [this](Connection*, std::string_view packet) { PacketReceived(this, packet); });
  connection->SignalStateChange.Connect(this, [this](Connection*) { RequestSort(); });
  connection->SignalDestroyed.Connect(this, &P2PTransportChannel::OnConnectionDestroyed);
  return true;
}

void P2PTransportChannel::RememberRemoteCandidate(const Candidate& candidate,
                                                  CandidateOrigin origin) {
  std::erase_if(remote_candidates_, [&](const RemoteCandidate& remote) {
    return remote.candidate.generation < candidate.generation;
  });
  for (const RemoteCandidate& remote : remote_candidates_) {
    if (remote.candidate.IsEquivalent(candidate)) return;
  }
  remote_candidates_.push_back({candidate, origin});

  // The costlier phases are worth running only once the peer has shown up.
  if (std::exchange(pinging_started_, true)) return;
  for (const auto& session : allocator_sessions_) {
    if (!session->IsGettingAllPorts()) session->StartGetAllPorts();
  }
}

// At the bound, the worst connection that has had its check and carries nothing makes room, at
// once, so that a burst of candidates costs no more than the bound. Where none has, the newcomer
// waits for one to.
bool P2PTransportChannel::MakeRoomForConnection() {
  size_t live = 0;
  Connection* worst = nullptr;
  for (Connection* connection : connections_) {
    if (IsDying(*connection)) continue;
    ++live;
    const bool had_its_chance =
        connection->last_ping_sent() || connection->write_state() == WriteState::kTimedOut;
    if (connection == best_connection_ || connection->writable() || !had_its_chance) continue;
    if (!worst || IsBetterConnection(worst, connection)) worst = connection;
  }
  if (live < kMaxConnections) return true;
  if (!worst) return false;
  worst->Destroy();
  std::erase(connections_, worst);
  return true;
}

// Those of older generations give way to it.
bool P2PTransportChannel::HasRoomFor(const Candidate& candidate) const {
  size_t current = 0;
  for (const RemoteCandidate& remote : remote_candidates_) {
    if (remote.candidate.IsEquivalent(candidate)) return true;
    current += remote.candidate.generation >= candidate.generation;
  }
  return current < kMaxRemoteCandidates;
}

void P2PTransportChannel::OnConnectionDestroyed(Connection* connection) {
  std::erase(connections_, connection);
  if (connection != best_connection_) return;
  best_connection_ = nullptr;
  RequestSort();
}

void P2PTransportChannel::RequestSort() {
  if (!std::exchange(sort_pending_, true)) worker_thread_->Post(this, kSort);
}

void P2PTransportChannel::SortConnections() {
  UpdateConnectionStates();
  sort_pending_ = false;

  std::stable_sort(connections_.begin(), connections_.end(), IsBetterConnection);
  Connection* const top = connections_.empty() ? nullptr : connections_.front();
  if (ShouldSwitchConnection(best_connection_, top) && !SwitchTo(top)) return;
  PruneConnections(connections_, best_connection_);
  UpdateChannelState();
}

void P2PTransportChannel::UpdateConnectionStates() {
  const uint32_t now = base::Time();
  for (Connection* connection : connections_) connection->UpdateState(now);
}

// False when a slot has destroyed the channel.
bool P2PTransportChannel::SwitchTo(Connection* connection) {
  FileSwitch(session_id(), best_connection_, connection);
  best_connection_ = connection;
  return !connection ||
         RouteChanged(this, base::SocketAddress(connection->remote_candidate().address));
}

void P2PTransportChannel::UpdateChannelState() {
  WriteState state = WriteState::kTimedOut;
  for (const Connection* connection : connections_) {
    state = std::min(state, connection->write_state());
  }

  const bool any_writable = state == WriteState::kWritable;
  const bool timed_out = state == WriteState::kTimedOut;
  if (any_writable && !writable()) {
    for (const auto& session : allocator_sessions_) {
      if (session->IsGettingAllPorts()) session->StopGetAllPorts();
    }
    signaling_timer_.Stop();
  }
  // Each step down calls for a fresh generation of candidates.
  const bool fell = (was_writable_ && !any_writable) || (!was_timed_out_ && timed_out);
  was_writable_ = any_writable;
  was_timed_out_ = timed_out;
  if (fell && !RequestSignaling()) return;
  if (!SetWritable(any_writable)) return;
  SetReadable(std::any_of(connections_.begin(), connections_.end(),
                          [](const Connection* connection) { return connection->readable(); }));
}

void P2PTransportChannel::Ping() {
  UpdateConnectionStates();
  const uint32_t now = base::Time();
  if (Connection* next = FindConnectionToPing(connections_, best_connection_, now)) next->Ping(now);
  ping_timer_.Start(kPingDelayMs);
}

}  // namespace p2p
