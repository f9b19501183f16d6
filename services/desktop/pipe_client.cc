#include "services/desktop/pipe_client.h"

#include <utility>

namespace services {
namespace {

using p2p::Session;
using p2p::SessionID;

constexpr int kCheckTimeoutMs = 20'000;

}  // namespace

PipeClient::PipeClient(const xmpp::Jid& local_jid, p2p::SessionManager* manager)
    : thread_(manager->signaling_thread()), tunnels_(local_jid, manager) {
  tunnels_.SignalIncomingTunnel.Connect(this, &PipeClient::OnIncomingTunnel);
}

PipeClient::~PipeClient() {
  DisconnectAll();
  for (const auto& entry : pipes_) entry.second->EndSession();
  for (const auto& entry : draining_) entry.second->EndSession();
}

std::optional<SessionID> PipeClient::Request(const std::string& peer,
                                             const std::string& description) {
  auto pipe = std::make_unique<PipeEp>(thread_, &tunnels_);
  if (!pipe->CreateTunnel(peer, description)) return std::nullopt;
  const SessionID key = pipe->key();
  Add(std::move(pipe));
  return key;
}

bool PipeClient::Accept(const SessionID& key, const std::string& text) {
  PipeEp* const pipe = Find(key);
  return pipe && pipe->Accept(text);
}

bool PipeClient::SendInfo(const SessionID& key, std::string_view text) {
  PipeEp* const pipe = Find(key);
  if (!pipe || !pipe->session()) return false;
  pipe->session()->SendInfoMessage(WriteInfo(text));
  return true;
}

bool PipeClient::Cancel(const SessionID& key, bool terminate, const CancelReason& reason) {
  const auto entry = pipes_.extract(key);
  if (!entry) return false;
  Session* const session = entry.mapped()->session();
  if (!session) return true;
  if (terminate || session->initiator()) {
    session->Terminate(WriteCancel(reason));
  } else {
    session->Reject(WriteCancel(reason));
  }
  return true;
}

void PipeClient::KeepLocal(const SessionID& key) {
  if (PipeEp* pipe = Find(key)) pipe->KeepLocal();
}

PipeEp* PipeClient::Find(const SessionID& key) const {
  const auto found = pipes_.find(key);
  return found == pipes_.end() ? nullptr : found->second.get();
}

// The key is free: the session manager refuses a second session under one key, and a pipe leaves
// the map when its session ends.
void PipeClient::Add(std::unique_ptr<PipeEp> pipe) {
  pipe->session()->StateChanged.Connect(this, &PipeClient::OnSessionState);
  pipe->session()->InfoMessage.Connect(this, &PipeClient::OnInfoMessage);
  pipe->SignalReady.Connect(this, [this](PipeEp* ready, PipeHandle* handle) {
    SignalEvent(ToKey(ready->key()), VNCSessionEvent::kPipeReady, handle);
  });
  pipe->SignalTerminated.Connect(this, &PipeClient::OnTerminatePipe);
  pipe->SignalDrained.Connect(this, [this](PipeEp* drained) { draining_.erase(drained); });
  std::unique_ptr<PipeEp>& slot = pipes_[pipe->key()];
  slot = std::move(pipe);
}

void PipeClient::Retire(const SessionID& key) {
  auto node = pipes_.extract(key);
  if (node.empty()) return;
  std::unique_ptr<PipeEp> pipe = std::move(node.mapped());
  pipe->Drain();
  std::unique_ptr<PipeEp>& slot = draining_[pipe.get()];
  slot = std::move(pipe);
}

void PipeClient::OnIncomingTunnel(p2p::TunnelSessionClient* /*tunnels*/, const xmpp::Jid& /*peer*/,
                                  const std::string& description, Session* session) {
  auto pipe = std::make_unique<PipeEp>(thread_, &tunnels_);
  pipe->OnIncoming(session);
  Add(std::move(pipe));
  Raise(session->id(), VNCSessionEvent::kRequest, {.text = description});
}

void PipeClient::OnSessionState(Session* session, Session::State state) {
  const SessionID& key = session->id();
  if (!Find(key)) return;
  switch (state) {
    case Session::STATE_SENTACCEPT:
      return CheckLater(key);
    case Session::STATE_RECEIVEDACCEPT:
      CheckLater(key);
      SignalEvent(ToKey(key), VNCSessionEvent::kAccepted, nullptr);
      return;
    case Session::STATE_SENTREJECT:
    case Session::STATE_SENTTERMINATE:
    case Session::STATE_DEINIT:
      Retire(key);
      // Without an error, the host itself has ended it.
      if (session->error() == Session::ERROR_NONE) return;
      return Raise(key, VNCSessionEvent::kPipeEnded,
                   ReadPeerCancel(session->GetTerminateElements()));
    case Session::STATE_RECEIVEDREJECT:
      Retire(key);
      return Raise(key, VNCSessionEvent::kRejected, ReadPeerCancel(session->GetRejectElements()));
    case Session::STATE_RECEIVEDTERMINATE:
      Retire(key);
      return Raise(key, VNCSessionEvent::kTerminated,
                   ReadPeerCancel(session->GetTerminateElements()));
    default:
      return;
  }
}

void PipeClient::OnInfoMessage(Session* session, const p2p::XmlElements& elements) {
  if (!Find(session->id())) return;
  Raise(session->id(), VNCSessionEvent::kInfo, {.text = ReadInfo(elements)});
}

void PipeClient::OnTerminatePipe(PipeEp* pipe) {
  Retire(pipe->key());
  SignalEvent(ToKey(pipe->key()), VNCSessionEvent::kPipeEnded, nullptr);
}

// By key, since another pipe may have the same address by then.
void PipeClient::CheckLater(const SessionID& key) {
  thread_->PostDelayed(kCheckTimeoutMs, &checks_, [this, key] {
    PipeEp* const pipe = Find(key);
    if (pipe && !pipe->has_packet_socket()) pipe->RequestTerminate();
  });
}

void PipeClient::Raise(const SessionID& key, int code, VNCEventData data) {
  SignalEvent(ToKey(key), code, &data);
}

}  // namespace services
