// The session's answers to its peer's messages. The manager has checked the sender.

#include <algorithm>
#include <utility>

#include "base/text/number.h"
#include "p2p/base/candidate_xml.h"
#include "p2p/base/statistics.h"
#include "session/session.h"
#include "session/session_manager.h"
#include "session/session_message.h"
#include "xmpp/constants.h"
#include "xmpp/stanza_error.h"

namespace p2p {
namespace {

using xmpp::QN_STANZA_BAD_REQUEST;
using xmpp::QN_STANZA_NOT_ALLOWED;

// Between a "transport-accept" and an "accept" that is ready at once.
constexpr int kAcceptPauseMs = 10;

bool IsTransport(const xmpp::XmlElement& element) {
  return element.Name().LocalPart() == kTransportElement;
}

}  // namespace

void Session::OnIncomingMessage(const XmlElement& stanza) {
  static constexpr struct {
    std::string_view type;
    bool (Session::*handler)(const XmlElement& stanza, const XmlElement& session);
  } kHandlers[] = {
      {message_type::kInitiate, &Session::OnInitiateMessage},
      {message_type::kAccept, &Session::OnAcceptMessage},
      {message_type::kReject, &Session::OnRejectMessage},
      {message_type::kRedirect, &Session::OnRedirectMessage},
      {message_type::kInfo, &Session::OnInfoMessage},
      {message_type::kTransportAccept, &Session::OnTransportAcceptMessage},
      {message_type::kTransportInfo, &Session::OnTransportInfoMessage},
      {message_type::kTerminate, &Session::OnTerminateMessage},
      {message_type::kCandidates, &Session::OnCandidatesMessage},
  };

  const XmlElement& session = *stanza.FirstNamed(QN_SESSION);
  for (const auto& entry : kHandlers) {
    if (entry.type != session.Attr(xmpp::QN_TYPE)) continue;
    if ((this->*entry.handler)(stanza, session)) SendAcknowledgementMessage(stanza);
    return;
  }
  Refuse(stanza, QN_STANZA_BAD_REQUEST, "unknown session message type");
}

bool Session::OnInitiateMessage(const XmlElement& stanza, const XmlElement& session) {
  if (!CheckState(stanza, state_ == STATE_INIT)) return false;
  if (!FindRemoteSessionDescription(stanza, session)) return false;
  remote_name_ = stanza.Attr(xmpp::QN_FROM);
  for (const XmlElement& child : session.Elements()) {
    if (IsTransport(child)) ReadTransportAttributes(child);
  }
  SetState(STATE_RECEIVEDINITIATE);
  return true;
}

bool Session::ChooseTransport(const XmlElement& stanza) {
  CreateTransports();
  bool offered = false;
  bool acceptable = false;
  for (const XmlElement& child : stanza.FirstNamed(QN_SESSION)->Elements()) {
    offered = offered || IsTransport(child);
    acceptable = acceptable || (IsOurTransport(child) && transport_->OnTransportOffer(child));
  }
  compatibility_mode_ = !offered;
  if (compatibility_mode_) acceptable = transport_->OnTransportOffer(XmlElement(QN_P2P_TRANSPORT));
  if (!acceptable) {
    return Refuse(stanza, xmpp::QN_STANZA_NOT_ACCEPTABLE, "no supported transport in offer");
  }

  SetTransport();
  if (compatibility_mode_) {
    SendAccept();
    return true;
  }
  XmlElements answer;
  answer.push_back(AddTransportAttributes(transport_->CreateTransportAnswer()));
  SendSessionMessage(message_type::kTransportAccept, std::move(answer));
  manager_->signaling_thread()->PostDelayed(kAcceptPauseMs, &later_, [this] { SendAccept(); });
  return true;
}

bool Session::OnAcceptMessage(const XmlElement& stanza, const XmlElement& session) {
  if (!CheckState(stanza, AwaitsAnswer() && client_)) return false;
  if (!FindRemoteSessionDescription(stanza, session)) return false;
  accept_received_ = true;
  OnAnswer();
  return true;
}

bool Session::OnTransportAcceptMessage(const XmlElement& stanza, const XmlElement& session) {
  if (!CheckState(stanza, AwaitsAnswer())) return false;
  const XmlElement* answer = nullptr;
  for (const XmlElement& child : session.Elements()) {
    if (!IsOurTransport(child)) continue;
    if (answer) return Refuse(stanza, QN_STANZA_BAD_REQUEST, "transport-accept has two answers");
    answer = &child;
  }
  if (!answer) return Refuse(stanza, QN_STANZA_NOT_ALLOWED, "no supported transport in answer");
  if (!transport_->OnTransportAnswer(*answer)) {
    return Refuse(stanza, QN_STANZA_BAD_REQUEST, "transport-accept is not acceptable");
  }

  ReadTransportAttributes(*answer);
  SetTransport();
  XmlElements saved = std::exchange(saved_candidates_, {});
  if (compatibility_mode_ && !saved.empty()) OnTransportSendMessage(transport_.get(), saved);
  OnAnswer();
  return true;
}

bool Session::AwaitsAnswer() const {
  return state_ == STATE_SENTINITIATE || state_ == STATE_RECEIVEDPARTIALACCEPT;
}

// The peer's library sends "transport-accept" by itself. Only "accept" carries its user's consent.
void Session::OnAnswer() {
  SetState(accept_received_ && transport_chosen_ ? STATE_RECEIVEDACCEPT
                                                 : STATE_RECEIVEDPARTIALACCEPT);
}

bool Session::OnRejectMessage(const XmlElement& stanza, const XmlElement& session) {
  if (!CheckState(stanza, AwaitsAnswer())) return false;
  reject_elements_ = CopyChildElements(session);
  SetState(STATE_RECEIVEDREJECT);
  return true;
}

bool Session::OnRedirectMessage(const XmlElement& stanza, const XmlElement& session) {
  if (!CheckState(stanza, AwaitsAnswer() && client_)) return false;
  // Its target and its cookie go out again in our own message. The cookie is measured alone too,
  // since a namespace that the redirect declared above it is declared again inside it.
  const XmlElement* const cookie = session.FirstNamed(QN_REDIRECT_COOKIE);
  if (!xmpp::CanBeEchoed(stanza) || (cookie && !xmpp::CanBeEchoed(*cookie))) {
    return Refuse(stanza, QN_STANZA_BAD_REQUEST, "redirect is too long");
  }
  const XmlElement* const target = FindRequiredElement(stanza, session, QN_REDIRECT_TARGET);
  if (!target || !FindRequiredAttribute(stanza, *target, xmpp::QN_NAME, &remote_name_)) {
    return false;
  }

  XmlElements elements = WriteDescription();
  if (cookie) elements.push_back(std::make_unique<XmlElement>(*cookie));
  SendSessionMessage(message_type::kInitiate, std::move(elements));

  // What we knew of the first addressee does not hold for this one, who is offered no version.
  accept_received_ = false;
  remote_protocol_version_ = 0;
  saved_candidates_.clear();
  watchdog_.Stop();
  transport_->ResetChannels();
  ConnectDefaultTransportChannels(/*create=*/false);
  return true;
}

bool Session::OnInfoMessage(const XmlElement& /*stanza*/, const XmlElement& session) {
  InfoMessage(this, CopyChildElements(session));
  return true;
}

bool Session::OnTransportInfoMessage(const XmlElement& stanza, const XmlElement& session) {
  for (const XmlElement& child : session.Elements()) {
    if (IsOurTransport(child) && !transport_->OnTransportMessage(child, stanza)) return false;
  }
  return true;
}

bool Session::OnTerminateMessage(const XmlElement& /*stanza*/, const XmlElement& session) {
  if (session.FirstElement()) terminate_elements_ = CopyChildElements(session);
  SetState(STATE_RECEIVEDTERMINATE);
  // The sender's session is gone and waits for nothing.
  return false;
}

bool Session::OnCandidatesMessage(const XmlElement& stanza, const XmlElement& session) {
  if (!transport_chosen_) {
    // A peer that sends these will never send a "transport-accept", so they stand for one.
    compatibility_mode_ = true;
    XmlElement implied(QN_SESSION);
    implied.AddChild(QN_P2P_TRANSPORT);
    if (!OnTransportAcceptMessage(stanza, implied)) return false;
  }
  XmlElement transport(QN_P2P_TRANSPORT);
  for (const XmlElement& candidate : session.Elements(QN_LEGACY_CANDIDATE)) {
    transport.AddElement(RenameCandidate(candidate, QN_P2P_CANDIDATE));
  }
  return transport_->OnTransportMessage(transport, stanza);
}

void Session::OnFailedSend(const XmlElement& sent, const XmlElement& error_stanza) {
  const XmlElement& session = *sent.FirstNamed(QN_SESSION);
  const std::string& type = session.Attr(xmpp::QN_TYPE);
  const XmlElement* const error = error_stanza.FirstNamed(xmpp::QN_ERROR);

  if (type != message_type::kTransportInfo && type != message_type::kCandidates) {
    const std::string_view error_type = error ? std::string_view(error->Attr(xmpp::QN_TYPE)) : "";
    if (error_type != "continue" && error_type != "wait") SetError(ERROR_RESPONSE);
    return;
  }
  // Other candidates may still make a path, so only the transport can call this fatal.
  if (!error) return;
  for (const XmlElement& child : error->Elements()) {
    Transport* const transport = GetTransport(child.Name().Namespace());
    if (transport && !transport->OnTransportError(session, child)) return SetError(ERROR_RESPONSE);
  }
}

bool Session::Refuse(const XmlElement& stanza, const xmpp::QName& condition,
                     const std::string& text) {
  ErrorMessage(this, stanza, condition, xmpp::STR_MODIFY, text, nullptr);
  return false;
}

bool Session::CheckState(const XmlElement& stanza, bool allowed) {
  return allowed || Refuse(stanza, QN_STANZA_NOT_ALLOWED, "message not allowed in current state");
}

const xmpp::XmlElement* Session::FindRequiredElement(const XmlElement& stanza,
                                                     const XmlElement& parent,
                                                     const xmpp::QName& name) {
  if (const XmlElement* child = parent.FirstNamed(name)) return child;
  Refuse(stanza, QN_STANZA_BAD_REQUEST,
         "element '" + parent.Name().Merged() + "' missing required child '" + name.Merged() + "'");
  return nullptr;
}

bool Session::FindRequiredAttribute(const XmlElement& stanza, const XmlElement& element,
                                    const xmpp::QName& name, std::string* value) {
  return element.GetAttr(name, value) ||
         Refuse(stanza, QN_STANZA_BAD_REQUEST,
                "element '" + element.Name().Merged() + "' missing required attribute '" +
                    name.Merged() + "'");
}

bool Session::FindRemoteSessionDescription(const XmlElement& stanza, const XmlElement& session) {
  const XmlElement* const element =
      FindRequiredElement(stanza, session, xmpp::QName(session_type_, kDescriptionElement));
  if (!element) return false;
  auto description = client_->CreateSessionDescription(*element);
  if (!description) return Refuse(stanza, QN_STANZA_BAD_REQUEST, "description is not acceptable");
  remote_description_ = std::move(description);
  return true;
}

bool Session::IsOurTransport(const XmlElement& element) const {
  return IsTransport(element) && GetTransport(element.Name().Namespace());
}

void Session::ReadTransportAttributes(const XmlElement& element) {
  remote_carrier_ = element.Attr(QN_CARRIER);
  RecordStatistics();
  const std::string& version = element.Attr(QN_P2P_VERSION);
  if (!version.empty()) remote_protocol_version_ = std::max(0, base::ParseLeadingNumber(version));
}

void Session::RecordStatistics() const {
  const std::string local_carrier = manager_->carrier();
  const std::pair<std::string_view, std::string_view> attributes[] = {
      {"sessionId", id_.id},
      {"initiator", initiator_ ? name_ : remote_name_},
      {"localJid", name_},
      {"remoteJid", remote_name_},
      {"localCarrier", local_carrier},
      {"remoteCarrier", remote_carrier_},
  };
  for (const auto& [name, value] : attributes) p2pStatistics::Instance()->SetAttr(id_, name, value);
}

}  // namespace p2p
