#include "session/session_manager.h"

#include "base/text/random.h"
#include "session/session_message.h"
#include "xmpp/constants.h"
#include "xmpp/jid.h"
#include "xmpp/stanza_error.h"

namespace p2p {
namespace {

using xmpp::XmlElement;

bool IsSameJid(std::string_view a, std::string_view b) {
  const xmpp::Jid jid(a);
  return jid.IsValid() && jid == xmpp::Jid(b);
}

}  // namespace

SessionManager::SessionManager(PortAllocator* allocator, base::Thread* worker_thread,
                               base::Thread* signaling_thread)
    : allocator_(allocator),
      worker_thread_(worker_thread ? worker_thread : base::Thread::Current()),
      signaling_thread_(signaling_thread ? signaling_thread : base::Thread::Current()) {}

SessionManager::~SessionManager() {
  TerminateAll();
  Destroyed();
}

std::string SessionManager::carrier() const { return allocator_->LocalCarrier(); }

void SessionManager::AddClient(const std::string& session_type, SessionClient* client) {
  if (GetClient(session_type) != client) RemoveClient(session_type);
  clients_[session_type] = client;
}

void SessionManager::RemoveClient(const std::string& session_type) {
  clients_.erase(session_type);
  for (const auto& [id, session] : sessions_) {
    if (session->session_type() == session_type) session->client_ = nullptr;
  }
}

SessionClient* SessionManager::GetClient(std::string_view session_type) const {
  const auto found = clients_.find(session_type);
  return found == clients_.end() ? nullptr : found->second;
}

Session* SessionManager::CreateSession(const std::string& name, const std::string& session_type) {
  SessionID id;
  do {
    id = {std::to_string(base::CreateRandomId()), name};
  } while (sessions_.contains(id));
  return CreateSession(name, id, session_type, /*received_initiate=*/false);
}

Session* SessionManager::CreateSession(const std::string& name, const SessionID& id,
                                       const std::string& session_type, bool received_initiate) {
  SessionClient* const client = GetClient(session_type);
  if (!client || sessions_.contains(id)) return nullptr;
  sessions_[id] = std::make_unique<Session>(this, name, id, session_type, client);
  Session* const session = GetSession(id);

  session->SignalingRequested.Connect(this, [this](Session*) { SignalingRequested(); });
  session->OutgoingMessage.Connect(
      this, [this](Session*, const XmlElement& stanza) { OutgoingMessage(stanza); });
  session->ErrorMessage.Connect(
      this, [this](Session*, const auto&... refusal) { SendErrorMessage(refusal...); });

  SessionCreated(session, received_initiate);
  client->OnSessionCreate(session, received_initiate);
  return session;
}

Session* SessionManager::GetSession(const SessionID& id) const {
  const auto found = sessions_.find(id);
  return found == sessions_.end() ? nullptr : found->second.get();
}

void SessionManager::DestroySession(Session* session) {
  if (!session || GetSession(session->id()) != session) return;
  SessionDestroyed(session);
  if (SessionClient* client = session->client()) client->OnSessionDestroy(session);
  // Out of the map first: its last signal may lead back here.
  sessions_.extract(session->id());
}

void SessionManager::TerminateAll() {
  while (!sessions_.empty()) {
    Session* const session = sessions_.begin()->second.get();
    session->Terminate();
    DestroySession(session);
  }
}

bool SessionManager::IsSessionMessage(const XmlElement& stanza) {
  if (stanza.Name() != xmpp::QN_IQ || stanza.Attr(xmpp::QN_TYPE) != xmpp::STR_SET) return false;
  const XmlElement* const session = stanza.FirstNamed(QN_SESSION);
  return session && session->HasAttr(xmpp::QN_TYPE) && session->HasAttr(xmpp::QN_ID) &&
         session->HasAttr(QN_INITIATOR);
}

void SessionManager::OnIncomingMessage(const XmlElement& stanza) {
  if (!IsSessionMessage(stanza)) return;
  const XmlElement& element = *stanza.FirstNamed(QN_SESSION);
  if (element.Attr(xmpp::QN_TYPE) == message_type::kInitiate) {
    return OnInitiateMessage(stanza, element);
  }
  Session* const session = FindSessionForStanza(stanza, xmpp::QN_FROM);
  if (!session) return SendBadRequest(stanza, "unknown session");
  session->OnIncomingMessage(stanza);
}

void SessionManager::OnInitiateMessage(const XmlElement& stanza, const XmlElement& element) {
  // The host is shown the initiator as the one who asks, but the server vouches only for "from".
  const SessionID id = ReadSessionID(element);
  if (!IsSameJid(id.initiator, stanza.Attr(xmpp::QN_FROM))) {
    return SendBadRequest(stanza, "initiator is not the sender");
  }
  if (sessions_.contains(id)) return SendBadRequest(stanza, "session already exists");
  // Each of our messages would repeat the key, and a server logs out who sends too large a stanza.
  if (!xmpp::CanBeEchoed(MakeSessionMessage({}, id, {}, {}))) {
    return SendBadRequest(stanza, "session id is too long");
  }
  const std::string type = FindSessionType(element);
  if (type.empty()) return SendBadRequest(stanza, "unknown session description type");
  // The host is not told of it, so it costs nothing beyond the answer.
  if (!HasRoomForOffer(xmpp::Jid(stanza.Attr(xmpp::QN_FROM)))) return TurnAway(stanza, id);

  Session* const session =
      CreateSession(stanza.Attr(xmpp::QN_TO), id, type, /*received_initiate=*/true);
  session->OnIncomingMessage(stanza);
  // Nothing could later give an offer that we cannot carry a transport, so it ends at once: an
  // accept would otherwise wait for ever.
  if (session->state() == Session::STATE_RECEIVEDINITIATE && !session->ChooseTransport(stanza)) {
    session->Terminate();
  }
  if (session->state() == Session::STATE_INIT) DestroySession(session);
}

// An offer that the host has not answered yet. Once it has, the session lives by its own rules.
bool SessionManager::HasRoomForOffer(const xmpp::Jid& sender) const {
  size_t unanswered = 0;
  size_t from_sender = 0;
  for (const auto& [id, session] : sessions_) {
    if (session->state() != Session::STATE_RECEIVEDINITIATE || session->description()) continue;
    ++unanswered;
    if (xmpp::Jid(session->remote_name()).BareEquals(sender)) ++from_sender;
  }
  return unanswered < kMaxUnanswered && from_sender < kMaxUnansweredPerAccount;
}

void SessionManager::TurnAway(const XmlElement& stanza, const SessionID& id) {
  OutgoingMessage(MakeAcknowledgement(stanza));
  OutgoingMessage(MakeSessionMessage(stanza.Attr(xmpp::QN_FROM), id, message_type::kTerminate, {}));
}

void SessionManager::OnFailedSend(const XmlElement& sent, const XmlElement* error) {
  Session* const session = FindSessionForStanza(sent, xmpp::QN_TO);
  if (!session) return;
  if (error) return session->OnFailedSend(sent, *error);
  session->OnFailedSend(sent, CreateErrorMessage(sent, xmpp::QN_STANZA_ITEM_NOT_FOUND, "cancel",
                                                 "Recipient did not respond", nullptr));
}

void SessionManager::OnSignalingReady() {
  for (const auto& [id, session] : sessions_) session->OnSignalingReady();
}

XmlElement SessionManager::CreateErrorMessage(const XmlElement& stanza,
                                              const xmpp::QName& condition, const std::string& type,
                                              const std::string& text, const XmlElement* extra) {
  XmlElement iq(xmpp::QN_IQ);
  iq.SetAttr(xmpp::QN_TO, stanza.Attr(xmpp::QN_FROM));
  iq.SetAttr(xmpp::QN_ID, stanza.Attr(xmpp::QN_ID)).SetAttr(xmpp::QN_TYPE, xmpp::STR_ERROR);
  if (xmpp::CanBeEchoed(stanza)) {
    for (const XmlElement& child : stanza.Elements()) iq.AddElement(child);
    // Measured where they stand now: a namespace that the request declared for them on itself is
    // declared again on each of them that uses it.
    if (!xmpp::CanBeEchoed(iq)) iq.ClearChildren();
  }

  XmlElement& error = iq.AddChild(xmpp::QN_ERROR).SetAttr(xmpp::QN_TYPE, type);
  if (condition.Namespace() != xmpp::NS_STANZA) {
    error.AddChild(xmpp::QN_STANZA_UNDEFINED_CONDITION);
  }
  error.AddChild(condition);
  if (extra && xmpp::CanBeEchoed(*extra)) error.AddElement(*extra);
  if (!text.empty()) {
    error.AddChild(xmpp::QN_STANZA_TEXT).SetAttr(xmpp::QN_XML_LANG, "en").SetBodyText(text);
  }
  return iq;
}

void SessionManager::SendErrorMessage(const XmlElement& stanza, const xmpp::QName& condition,
                                      const std::string& type, const std::string& text,
                                      const XmlElement* extra) {
  OutgoingMessage(CreateErrorMessage(stanza, condition, type, text, extra));
}

void SessionManager::SendBadRequest(const XmlElement& stanza, const std::string& text) {
  SendErrorMessage(stanza, xmpp::QN_STANZA_BAD_REQUEST, xmpp::STR_MODIFY, text, nullptr);
}

Session* SessionManager::FindSessionForStanza(const XmlElement& stanza,
                                              const xmpp::QName& peer) const {
  const XmlElement* const element = stanza.FirstNamed(QN_SESSION);
  Session* const session = element ? GetSession(ReadSessionID(*element)) : nullptr;
  return session && IsSameJid(session->remote_name(), stanza.Attr(peer)) ? session : nullptr;
}

std::string SessionManager::FindSessionType(const XmlElement& session) const {
  for (const XmlElement& child : session.Elements()) {
    const xmpp::QName& name = child.Name();
    if (name.LocalPart() == kDescriptionElement && GetClient(name.Namespace())) {
      return std::string(name.Namespace());
    }
  }
  return {};
}

}  // namespace p2p
