#include "services/desktop/pipe_ep.h"

#include <charconv>
#include <iterator>
#include <utility>

#include "base/text/random.h"
#include "p2p/base/statistics.h"
#include "p2p/base/transport_channel.h"
#include "services/desktop/rdc_messages.h"

namespace services {
namespace {

// As a stream writes a floating-point number by default: six significant digits.
std::string SecondsText(int32_t milliseconds) {
  constexpr int kDefaultPrecision = 6;
  constexpr double kMillisecondsPerSecond = 1000;
  char digits[32];
  const std::to_chars_result end =
      std::to_chars(digits, std::end(digits), milliseconds / kMillisecondsPerSecond,
                    std::chars_format::general, kDefaultPrecision);
  return {digits, end.ptr};
}

using p2p::Session;

constexpr uint32_t kPipeIdLimit = 10'000;
// For how long a pipe that has ended waits for a reader that takes nothing.
constexpr int kDrainPatienceMs = 60'000;

// 0 when there is none.
uint16_t ExternalServerPort() {
  bool enabled = false;
  uint16_t port = 0;
  p2p::p2pStatistics::Instance()->GetExternalServer(&enabled, &port);
  return enabled ? port : 0;
}

}  // namespace

PipeEp::PipeEp(base::Thread* thread, p2p::TunnelSessionClient* tunnels)
    : thread_(thread),
      tunnels_(tunnels),
      pump_(thread),
      drain_limit_(thread, [this] { CheckProgress(); }) {
  pump_.SignalOpen.Connect(this, &PipeEp::OnTunnelOpen);
  pump_.SignalEnded.Connect(this, &PipeEp::RequestTerminate);
  pump_.SignalFinished.Connect(this, [this] { thread_->Post(this, MSG_CHECK_DRAINED); });
}

PipeEp::~PipeEp() { ReportStatistics(); }

void PipeEp::OnIncoming(Session* session) { Adopt(session); }

bool PipeEp::CreateTunnel(const std::string& peer, const std::string& description) {
  p2p::TunnelSession* const tunnel = tunnels_->CreateTunnel(xmpp::Jid(peer), description);
  if (!tunnel) return false;
  Adopt(tunnel->session());
  pump_.SetStream(tunnel->GetStream());
  thread_->Post(this, DescribesViewer(description) ? MSG_OPEN_LOCAL_PIPE : MSG_OPEN_PIPE);
  return true;
}

bool PipeEp::Accept(const std::string& text) {
  auto stream = session_ ? tunnels_->AcceptTunnel(session_, text) : nullptr;
  if (!stream) return false;
  pump_.SetStream(std::move(stream));
  // No sooner: anybody can send requests, and each would hold sockets for as long as it waits.
  thread_->Post(this, MSG_OPEN_PIPE);
  return true;
}

void PipeEp::Adopt(Session* session) {
  session_ = session;
  key_ = session->id();
  session->StateChanged.Connect(this, &PipeEp::OnSessionState);
}

void PipeEp::OnSessionState(Session* session, Session::State state) {
  if (state != Session::STATE_SENTTERMINATE && state != Session::STATE_RECEIVEDTERMINATE &&
      state != Session::STATE_DEINIT) {
    return;
  }
  ReportStatistics();
  session->StateChanged.Disconnect(this);
  session_ = nullptr;
  thread_->Post(this, MSG_CHECK_DRAINED);
}

void PipeEp::OnMessage(base::Message& message) {
  if (closed_) return CheckDrained();
  switch (message.id) {
    case MSG_OPEN_PIPE:
      return OpenPipe(/*local_only=*/false);
    case MSG_OPEN_LOCAL_PIPE:
      return OpenPipe(/*local_only=*/true);
    case MSG_TERMINATE_PIPE:
      SignalTerminated(this);
      return;
    default:
      return;
  }
}

void PipeEp::OpenPipe(bool local_only) {
  local_only_ = local_only_ || local_only;
  if (pair_ || ready_) return;
  external_port_ = local_only_ ? 0 : ExternalServerPort();
  if (external_port_ != 0) return;

  pair_ = std::make_unique<LoopbackPair>();
  pair_->SignalAccepted.Connect(this, [this](auto& socket) { pump_.SetSocket(std::move(socket)); });
  if (!pair_->Listen(*thread_->socketserver()) || !pair_->Connect()) RequestTerminate();
}

void PipeEp::OnTunnelOpen() {
  if (closed_) return;
  PipeHandle handle{.for_viewer = local_only_};
  if (pair_) {
    handle.socket = std::move(pair_->far_end());
  } else if (ConnectToExternalServer()) {
    handle.id = static_cast<int>(base::CreateRandomId() % kPipeIdLimit);
  } else {
    return RequestTerminate();
  }
  ready_ = true;
  if (SignalReady(this, &handle) && pair_) pair_->far_end() = std::move(handle.socket);
}

bool PipeEp::ConnectToExternalServer() {
  auto socket = thread_->socketserver()->CreateAsyncSocket(base::SocketType::kStream);
  if (!socket) return false;
  if (socket->Connect({base::kLoopbackIP, external_port_}) < 0 && !socket->IsBlocking()) {
    return false;
  }
  pump_.SetSocket(std::move(socket));
  return true;
}

void PipeEp::Drain() {
  closed_ = true;
  moved_at_last_check_ = pump_.send_size() + pump_.recv_size();
  // Nobody would ever read from a socket that no companion has taken.
  if (pair_) pair_->far_end().Close();
  if (channel()) {
    channel()->Destroyed.Connect(this, [this](auto*) { thread_->Post(this, MSG_CHECK_DRAINED); });
  }
  drain_limit_.Start(kDrainPatienceMs);
  thread_->Post(this, MSG_CHECK_DRAINED);
}

p2p::TransportChannel* PipeEp::channel() const {
  return session_ ? session_->GetChannel(p2p::TunnelSession::kChannelName) : nullptr;
}

void PipeEp::CheckDrained() {
  // The channel goes when the peer has acknowledged our last byte, or never will. A "terminate" any
  // earlier would overtake those bytes.
  if (ready_ && channel()) return;
  EndSession();
  if (!ready_ || pump_.finished()) SignalDrained(this);
}

void PipeEp::CheckProgress() {
  const uint64_t moved = pump_.send_size() + pump_.recv_size();
  if (std::exchange(moved_at_last_check_, moved) != moved) {
    return drain_limit_.Start(kDrainPatienceMs);
  }
  EndSession();
  SignalDrained(this);
}

void PipeEp::EndSession() {
  if (session_) session_->Terminate();
}

void PipeEp::ReportStatistics() {
  if (key_.id.empty() || key_.initiator.empty()) return;
  if (std::exchange(statistics_reported_, true)) return;
  p2p::p2pStatistics* const statistics = p2p::p2pStatistics::Instance();
  statistics->SetAttr(key_, "sendSize", std::to_string(pump_.send_size()));
  statistics->SetAttr(key_, "recvSize", std::to_string(pump_.recv_size()));
  statistics->SetAttr(key_, "timeCost", SecondsText(base::TimeDiff(base::Time(), start_time_)));
}

}  // namespace services
