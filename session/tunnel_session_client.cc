#include "session/tunnel_session_client.h"

#include <utility>

namespace p2p {
namespace {

constexpr size_t kMaxDescriptionSize = 64 * 1'024;

}  // namespace

using xmpp::XmlElement;

TunnelSessionClient::TunnelSessionClient(xmpp::Jid jid, SessionManager* manager)
    : jid_(std::move(jid)), manager_(manager) {
  manager_->AddClient(NS_TUNNEL, this);
}

TunnelSessionClient::~TunnelSessionClient() {
  if (manager_->GetClient(NS_TUNNEL) == this) manager_->RemoveClient(NS_TUNNEL);
}

TunnelSession* TunnelSessionClient::CreateTunnel(const xmpp::Jid& peer,
                                                 const std::string& description) {
  base::Thread* const caller = base::Thread::Current();
  return manager_->signaling_thread()->InvokeOr(nullptr,
                                                [&] { return Offer(peer, description, caller); });
}

std::unique_ptr<base::StreamCounter> TunnelSessionClient::CreateTunnelStream(
    const xmpp::Jid& peer, const std::string& description) {
  base::Thread* const caller = base::Thread::Current();
  return manager_->signaling_thread()->InvokeOr(nullptr, [&] {
    TunnelSession* const tunnel = Offer(peer, description, caller);
    return tunnel ? tunnel->GetStream() : nullptr;
  });
}

TunnelSession* TunnelSessionClient::Offer(const xmpp::Jid& peer, const std::string& description,
                                          base::Thread* stream_thread) {
  if (!peer.IsValid()) return nullptr;
  Session* const session = manager_->CreateSession(jid_.Str(), NS_TUNNEL);
  if (!session) return nullptr;
  TunnelSession* const tunnel =
      Add(session, stream_thread ? stream_thread : manager_->signaling_thread());
  session->Initiate(peer.Str(), {}, std::make_unique<TunnelSessionDescription>(description));
  return tunnel;
}

std::unique_ptr<base::StreamCounter> TunnelSessionClient::AcceptTunnel(
    Session* session, const std::string& description) {
  if (!Find(session->id())) return nullptr;
  if (!session->Accept(std::make_unique<TunnelSessionDescription>(description))) return nullptr;
  // One who hears of the acceptance may have ended the session.
  TunnelSession* const tunnel = Find(session->id());
  return tunnel ? tunnel->GetStream() : nullptr;
}

std::unique_ptr<base::StreamCounter> TunnelSessionClient::AcceptTunnel(Session* session) {
  if (!Find(session->id()) || !session->remote_description()) return nullptr;
  const auto* offer = static_cast<const TunnelSessionDescription*>(session->remote_description());
  return AcceptTunnel(session, offer->description);
}

void TunnelSessionClient::DemandTransfer(const SessionID& id, int mode) {
  if (TunnelSession* tunnel = Find(id)) {
    tunnel->channel()->SetAllocationOrder(mode != kDefaultTransferMode, /*force=*/false);
  }
}

void TunnelSessionClient::OnSessionCreate(Session* session, bool received_initiate) {
  if (received_initiate) Add(session, manager_->signaling_thread());
}

void TunnelSessionClient::OnSessionDestroy(Session* session) {
  const TunnelSession* const tunnel = Find(session->id());
  if (tunnel && tunnel->HasSession(session)) Remove(*tunnel);
}

// A request waits for the host with its description, and anyone may send one. The host's own
// descriptions are a few words.
std::unique_ptr<SessionDescription> TunnelSessionClient::CreateSessionDescription(
    const XmlElement& element) {
  std::string text = element.Str();
  if (text.size() > kMaxDescriptionSize) return nullptr;
  return std::make_unique<TunnelSessionDescription>(std::move(text));
}

std::unique_ptr<XmlElement> TunnelSessionClient::TranslateSessionDescription(
    const SessionDescription& description) {
  const std::string& text = static_cast<const TunnelSessionDescription&>(description).description;
  if (auto element = XmlElement::ForStr(text)) return element;
  auto element = std::make_unique<XmlElement>(QN_TUNNEL_DESCRIPTION, xmpp::kDeclareNamespace);
  element->AddTextChild(QN_TUNNEL_TYPE, text);
  return element;
}

TunnelSession* TunnelSessionClient::Add(Session* session, base::Thread* stream_thread) {
  auto& tunnel = tunnels_[session->id()];
  tunnel = std::make_unique<TunnelSession>(session, this, stream_thread);
  return tunnel.get();
}

void TunnelSessionClient::Remove(const TunnelSession& tunnel) {
  tunnels_.erase(tunnel.session()->id());
}

TunnelSession* TunnelSessionClient::Find(const SessionID& id) const {
  const auto found = tunnels_.find(id);
  return found == tunnels_.end() ? nullptr : found->second.get();
}

}  // namespace p2p
