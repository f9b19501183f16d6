#include "session/session.h"

#include <utility>

#include "p2p/base/p2p_transport.h"
#include "p2p/base/statistics.h"
#include "p2p/base/transport_channel_proxy.h"
#include "session/session_manager.h"
#include "session/session_message.h"
#include "xmpp/constants.h"

namespace p2p {
namespace {

constexpr char kProtocolVersion[] = "1";
// The path to the peer may well outlive the one through the server.
constexpr int kGraceAfterResponseErrorMs = 180'000;

}  // namespace

Session::Session(SessionManager* manager, std::string name, SessionID id, std::string session_type,
                 SessionClient* client)
    : manager_(manager),
      name_(std::move(name)),
      id_(std::move(id)),
      session_type_(std::move(session_type)),
      client_(client),
      remote_carrier_(kOtherCarrier),
      watchdog_(manager->signaling_thread(), [this] { SetError(ERROR_TIME); }) {
  p2pStatistics::Instance()->Begin(id_, session_type_);
}

Session::~Session() {
  state_ = STATE_DEINIT;
  StateChanged(this, state_);
  while (!channels_.empty()) DestroyChannel(channels_.begin()->second.get());
  // Its channels write to the record as they go.
  transport_.reset();
  p2pStatistics::Instance()->End(id_);
}

bool Session::Initiate(const std::string& to, XmlElements extra,
                       std::unique_ptr<SessionDescription> description) {
  if (state_ != STATE_INIT || !client_) return false;
  remote_name_ = to;
  initiator_ = true;
  description_ = std::move(description);
  CreateTransports();

  XmlElements elements = WriteDescription();
  elements.push_back(AddTransportAttributes(transport_->CreateTransportOffer()));
  for (auto& element : extra) elements.push_back(std::move(element));
  SendSessionMessage(message_type::kInitiate, std::move(elements));

  SetState(STATE_SENTINITIATE);
  // Gathering candidates takes a while, so it starts before the peer has answered.
  ConnectDefaultTransportChannels(/*create=*/true);
  return true;
}

bool Session::Accept(std::unique_ptr<SessionDescription> description) {
  if (state_ != STATE_RECEIVEDINITIATE || !client_) return false;
  description_ = std::move(description);
  // Otherwise it follows the "transport-accept".
  if (transport_chosen_) SendAccept();
  return true;
}

// Does nothing unless our user has accepted, and the peer is still to be told.
void Session::SendAccept() {
  if (state_ != STATE_RECEIVEDINITIATE || !description_ || !client_) return;
  SendSessionMessage(message_type::kAccept, WriteDescription());
  SetState(STATE_SENTACCEPT);
}

bool Session::Reject(XmlElements elements) {
  if (state_ != STATE_RECEIVEDINITIATE && state_ != STATE_RECEIVEDMODIFY) return false;
  SendSessionMessage(message_type::kReject, std::move(elements));
  SetState(STATE_SENTREJECT);
  return true;
}

bool Session::Redirect(const std::string& target) {
  if (state_ != STATE_RECEIVEDINITIATE) return false;
  XmlElements elements = OneElement(XmlElement(QN_REDIRECT_TARGET));
  elements.back()->SetAttr(xmpp::QN_NAME, target);
  elements.push_back(std::make_unique<XmlElement>(QN_REDIRECT_COOKIE));
  elements.back()->AddChild(QN_REDIRECT_REGARDING).SetAttr(xmpp::QN_NAME, name_);
  SendSessionMessage(message_type::kRedirect, std::move(elements));
  SetState(STATE_SENTREDIRECT);
  return true;
}

bool Session::Terminate(XmlElements elements) {
  switch (state_) {
    case STATE_SENTTERMINATE:
    case STATE_RECEIVEDTERMINATE:
    case STATE_DEINIT:
      return false;
    case STATE_INIT:
    case STATE_SENTREJECT:
    case STATE_RECEIVEDREJECT:
    case STATE_SENTREDIRECT:
      break;  // No peer holds the session.
    default:
      Terminating(this);
      SendSessionMessage(message_type::kTerminate, std::move(elements));
  }
  SetState(STATE_SENTTERMINATE);
  return true;
}

void Session::SendInfoMessage(XmlElements elements) {
  SendSessionMessage(message_type::kInfo, std::move(elements));
}

void Session::SetState(State state) {
  if (state == state_) return;
  state_ = state;
  manager_->signaling_thread()->Post(&later_, [this] { AdvanceState(); });
  if (state != STATE_RECEIVEDPARTIALACCEPT) StateChanged(this, state);
}

// Leaves the states that are only passed through, once their listeners have returned.
void Session::AdvanceState() {
  switch (state_) {
    case STATE_SENTACCEPT:
    case STATE_RECEIVEDACCEPT:
      return SetState(STATE_INPROGRESS);
    case STATE_SENTREJECT:
    case STATE_RECEIVEDREJECT:
    case STATE_SENTREDIRECT:
      Terminate();
      return;
    case STATE_SENTTERMINATE:
    case STATE_RECEIVEDTERMINATE:
      return manager_->DestroySession(this);
    default:
      return;
  }
}

void Session::SetError(Error error) {
  if (error == error_ || error_ == ERROR_RESPONSE) return;
  error_ = error;
  const int delay_ms = error == ERROR_RESPONSE ? kGraceAfterResponseErrorMs : 0;
  manager_->signaling_thread()->PostDelayed(delay_ms, &later_, [this] { Terminate(); });
  ErrorChanged(this, error);
}

void Session::SendSessionMessage(std::string_view type, XmlElements elements) {
  OutgoingMessage(this, MakeSessionMessage(remote_name_, id_, type, std::move(elements)));
}

void Session::SendAcknowledgementMessage(const XmlElement& stanza) {
  OutgoingMessage(this, MakeAcknowledgement(stanza));
}

XmlElements Session::WriteDescription() const {
  XmlElements elements;
  elements.push_back(client_->TranslateSessionDescription(*description_));
  return elements;
}

TransportChannel* Session::CreateChannel(const std::string& name) {
  DestroyChannel(GetChannel(name));
  auto& proxy = channels_[name];
  proxy = std::make_unique<TransportChannelProxy>(name, session_type_, id_);
  if (transport_chosen_) {
    BindChannel(*proxy);
  } else if (state_ == STATE_SENTINITIATE) {
    CreateP2PChannel(name);
  }
  return proxy.get();
}

TransportChannel* Session::GetChannel(const std::string& name) const {
  const auto found = channels_.find(name);
  return found == channels_.end() ? nullptr : found->second.get();
}

TransportChannelImpl* Session::GetChannelImpl(const std::string& name) const {
  const auto found = channels_.find(name);
  return found == channels_.end() ? nullptr : found->second->impl();
}

void Session::DestroyChannel(TransportChannel* channel) {
  if (!channel || GetChannel(channel->name()) != channel) return;
  const auto entry = channels_.extract(channel->name());
  channel->Destroyed(channel);
  // A bound proxy takes its working channel with it.
  if (transport_ && !entry.mapped()->impl()) transport_->DestroyChannel(entry.key());
}

TransportChannelImpl* Session::CreateP2PChannel(const std::string& name) {
  return transport_ ? transport_->CreateChannel(name, session_type_, id_) : nullptr;
}

void Session::CreateTransports() {
  if (transport_) return;
  transport_ = std::make_unique<P2PTransport>(manager_->signaling_thread(),
                                              manager_->worker_thread(), manager_->allocator());
  transport_->Connecting.Connect(this, &Session::OnTransportWritable);
  transport_->WritableChanged.Connect(this, &Session::OnTransportWritable);
  transport_->TransportMessage.Connect(this, &Session::OnTransportSendMessage);
  transport_->SignalingRequested.Connect(this, [this](Transport*) { SignalingRequested(this); });
  transport_->TransportError.Connect(
      this, [this](Transport*, const auto&... refusal) { ErrorMessage(this, refusal...); });
  transport_->ChannelGone.Connect(
      this, [this](Transport*, const std::string& name) { ChannelGone(this, name); });
}

Transport* Session::GetTransport(std::string_view ns) const {
  return transport_ && transport_->type() == ns ? transport_.get() : nullptr;
}

void Session::SetTransport() {
  if (std::exchange(transport_chosen_, true)) return;
  for (const auto& channel : channels_) BindChannel(*channel.second);
  transport_->ConnectChannels();
}

void Session::ConnectDefaultTransportChannels(bool create) {
  for (const auto& [name, proxy] : channels_) {
    if (create && !transport_->HasChannel(name)) CreateP2PChannel(name);
  }
  transport_->ConnectChannels();
}

void Session::BindChannel(TransportChannelProxy& proxy) {
  TransportChannelImpl* impl = transport_->GetChannel(proxy.name());
  if (!impl) impl = CreateP2PChannel(proxy.name());
  impl->set_carrier(remote_carrier_);
  proxy.SetImplementation(impl);
}

std::unique_ptr<xmpp::XmlElement> Session::AddTransportAttributes(
    std::unique_ptr<XmlElement> element) const {
  element->SetAttr(QN_CARRIER, manager_->carrier()).SetAttr(QN_P2P_VERSION, kProtocolVersion);
  return element;
}

void Session::OnSignalingReady() {
  if (transport_) transport_->OnSignalingReady();
}

void Session::OnTransportWritable(Transport* transport) {
  watchdog_.Stop();
  if (transport->HasChannels() && !transport->writable()) {
    watchdog_.Start(manager_->session_timeout_ms());
  }
}

void Session::OnTransportSendMessage(Transport* /*transport*/, XmlElements& elements) {
  if (!compatibility_mode_) {
    for (const auto& element : elements) {
      if (!transport_chosen_) saved_candidates_.push_back(std::make_unique<XmlElement>(*element));
    }
    return SendSessionMessage(message_type::kTransportInfo, std::move(elements));
  }

  XmlElements candidates;
  for (const auto& element : elements) {
    for (const XmlElement& candidate : element->Elements()) {
      candidates.push_back(
          std::make_unique<XmlElement>(RenameCandidate(candidate, QN_LEGACY_CANDIDATE)));
    }
  }
  SendSessionMessage(message_type::kCandidates, std::move(candidates));
}

}  // namespace p2p
