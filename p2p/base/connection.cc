#include "p2p/base/connection.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "base/thread/immortal.h"
#include "base/thread/thread.h"
#include "p2p/base/port.h"
#include "p2p/base/statistics.h"

namespace p2p {
namespace {

using base::TimeDiff;

constexpr uint32_t kDeleteMessage = 1;

constexpr int kPingLifetimeMs = 5000;
constexpr int kReadTimeoutMs = 30'000;
constexpr int kWriteTimeoutMs = 15'000;
// A writable connection turns unreliable when this many pings, and this much time, went unanswered.
constexpr size_t kUnreliableAfterPings = 5;
constexpr int kUnreliableAfterMs = 5000;

constexpr uint32_t kMinRttEstimateMs = 100;
constexpr uint32_t kMaxRttEstimateMs = 3000;
constexpr uint32_t kRttHistoryWeight = 3;

// The peer may well accept a later ping, for one when our candidates have reached it.
constexpr int kRecoverableErrors[] = {401, 420, kStunStaleCredentials.code, kStunServerError.code};

constexpr char kWriteStateLetters[] = "Ww-";

}  // namespace

// One ping. It is never repeated, since the channel keeps sending new ones.
class ConnectionRequest : public StunRequest {
 public:
  explicit ConnectionRequest(Connection* connection) : connection_(connection) {}

 private:
  void Prepare(StunMessage* request) override {
    request->SetType(StunMessageType::kBindingRequest);
    request->AddBytes(StunAttributeType::kUsername, connection_->remote_candidate().username +
                                                        connection_->port()->username_fragment());
  }

  // The connection has matched both user names by now, but the peer's may be empty.
  void OnResponse(const StunMessage& /*response*/) override {
    if (!connection_->remote_candidate().username.empty()) connection_->OnPingResponse(Elapsed());
  }

  void OnErrorResponse(const StunMessage& response) override {
    connection_->OnPingErrorResponse(response);
  }

  int GetNextDelay() override {
    timeout_ = true;
    return kPingLifetimeMs;
  }

  Connection* const connection_;
};

Connection::Connection(Port* port, size_t local_candidate_index, Candidate remote)
    : port_(port),
      local_candidate_index_(local_candidate_index),
      remote_candidate_(std::move(remote)),
      requests_(port->thread()),
      session_id_(port->session_id()) {
  requests_.SignalSendPacket.Connect(this, [this](std::string_view packet, StunRequest*) {
    port_->SendTo(packet, remote_candidate_.address, PacketKind::kStun);
  });
  RefreshStatFields();
  FileConnection("start");
}

Connection::~Connection() { FileConnection("end"); }

const Candidate& Connection::local_candidate() const {
  static const base::Immortal<Candidate> blank;
  const std::vector<Candidate>& candidates = port_->candidates();
  return local_candidate_index_ < candidates.size() ? candidates[local_candidate_index_] : *blank;
}

double Connection::preference() const {
  return static_cast<double>(local_candidate().preference) * remote_candidate_.preference;
}

int Connection::Fail(int error) {
  error_ = error;
  return -1;
}

void Connection::Ping(uint32_t now) {
  last_ping_sent_ = now;
  if (pings_since_last_response_.size() < kUnreliableAfterPings) {
    pings_since_last_response_.push_back(now);
  }
  requests_.Send(std::make_unique<ConnectionRequest>(this));
}

void Connection::OnPingResponse(uint32_t rtt_sample) {
  pings_since_last_response_.clear();
  ++rtt_samples_;
  rtt_ = (rtt_sample + kRttHistoryWeight * rtt_) / (kRttHistoryWeight + 1);
  if (!writable()) SetWriteState(WriteState::kWritable, "recvd ping response, set writable");
}

void Connection::OnPingErrorResponse(const StunMessage& response) {
  const StunErrorCodeAttribute* error = response.GetErrorCode();
  if (error && std::count(std::begin(kRecoverableErrors), std::end(kRecoverableErrors),
                          error->error_code()) != 0) {
    return;
  }
  SetWriteState(WriteState::kTimedOut, "error ping response,This is not a valid connection");
}

void Connection::ReceivedPing() {
  last_ping_received_ = base::Time();
  if (!readable()) SetReadState(ReadState::kReadable, "recvd ping, set readable");
}

void Connection::UpdateState(uint32_t now) {
  if (readable() && TimeDiff(now, last_ping_received_) >= kReadTimeoutMs) {
    SetReadState(ReadState::kTimedOut, "no ping in 30s, read time out");
  }
  if (writable() && LostSeveralPings(now)) {
    SetWriteState(WriteState::kConnecting,
                  "no pingresp for 5 consecutive ping and no pingresp in 5s, "
                  "we have had a few ping failures");
  }
  if (write_state_ == WriteState::kConnecting && !pings_since_last_response_.empty() &&
      TimeDiff(now, pings_since_last_response_.front()) > kWriteTimeoutMs) {
    SetWriteState(WriteState::kTimedOut,
                  "no pingresp in 15s,  we have had a large number of ping failures");
  }
}

bool Connection::LostSeveralPings(uint32_t now) const {
  if (pings_since_last_response_.size() < kUnreliableAfterPings) return false;
  const auto rtt_estimate = static_cast<int>(
      rtt_samples_ == 0 ? kMaxRttEstimateMs
                        : std::clamp(2 * rtt_, kMinRttEstimateMs, kMaxRttEstimateMs));
  return TimeDiff(now, pings_since_last_response_.back()) > rtt_estimate &&
         TimeDiff(now, pings_since_last_response_.front()) > kUnreliableAfterMs;
}

void Connection::OnReadPacket(std::string_view packet) {
  std::optional<PeerMessage> stun;
  if (port_->GetStunMessage(packet, remote_candidate_.address, &stun)) {
    if (stun) OnPeerMessage(*stun);
    return;
  }
  // Only a ping proves that the peer is at this address.
  if (readable() && SignalReadPacket(this, packet)) ResumeChecks();
}

void Connection::OnPeerMessage(const PeerMessage& stun) {
  const bool from_peer = stun.remote_username == remote_candidate_.username;
  if (stun.message.type() != StunMessageType::kBindingRequest) {
    if (from_peer) requests_.CheckResponse(stun.message);
    return;
  }
  if (!from_peer) {
    return port_->SendBindingErrorResponse(stun.message, remote_candidate_.address,
                                           kStunBadRequest);
  }
  port_->SendBindingResponse(stun.message, remote_candidate_.address);
  ResumeChecks();
}

void Connection::ResumeChecks() {
  if (pruned_ || write_state_ != WriteState::kTimedOut) return;
  SetWriteState(WriteState::kConnecting,
                "recvd packets, timed out sending writability checks, start up again");
}

void Connection::Lose(std::string_view reason) {
  set_connected(false);
  SetWriteState(WriteState::kTimedOut, reason);
}

void Connection::Prune() {
  if (std::exchange(pruned_, true)) return;
  requests_.Clear();
  SetWriteState(WriteState::kTimedOut, "Connection pruned");
}

void Connection::Destroy() {
  SetStates(ReadState::kTimedOut, WriteState::kTimedOut, "Connection destroyed");
}

void Connection::OnMessage(base::Message& /*message*/) {
  if (SignalDestroyed(this)) port_->OnConnectionDestroyed(this);
}

void Connection::SetReadState(ReadState state, std::string_view reason) {
  SetStates(state, write_state_, reason);
}

void Connection::SetWriteState(WriteState state, std::string_view reason) {
  SetStates(read_state_, state, reason);
}

void Connection::SetStates(ReadState read_state, WriteState write_state, std::string_view reason) {
  const bool changed = read_state != read_state_ || write_state != write_state_;
  read_state_ = read_state;
  write_state_ = write_state;

  RefreshStatFields();
  connStatMsg record;
  record.connection = stat_fields_;
  record.reason = reason;
  p2pStatistics::Instance()->AddConnflowMsg(session_id_, record);

  if (!changed) return;
  SignalStateChange(this);
  if (!readable() && write_state_ == WriteState::kTimedOut) {
    port_->thread()->Post(this, kDeleteMessage);
  }
}

void Connection::RefreshStatFields() {
  stat_fields_ = {.source_address = local_candidate().address.ToString(),
                  .destination_address = remote_candidate_.address.ToString(),
                  .state = {connected_ ? 'C' : '-', readable() ? 'R' : '-',
                            kWriteStateLetters[static_cast<size_t>(write_state_)]},
                  .rtt = std::to_string(rtt_)};
}

void Connection::FileConnection(std::string_view action) const {
  connectionMsg record;
  record.connection = stat_fields_;
  record.action = action;
  p2pStatistics::Instance()->AddConnflowMsg(session_id_, record);
}

int ProxyConnection::Send(std::string_view packet) {
  if (!writable()) return Fail(base::SocketError::kWouldBlock);
  const int sent = port()->SendTo(packet, remote_candidate().address, PacketKind::kPayload);
  return sent < 0 ? Fail(port()->GetError()) : sent;
}

}  // namespace p2p
