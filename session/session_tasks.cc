#include "session/session_tasks.h"

#include "session/session_manager.h"
#include "session/session_message.h"
#include "xmpp/constants.h"
#include "xmpp/xmpp_client.h"

namespace p2p {
namespace {

using xmpp::XmlElement;

constexpr int kAnswerTimeoutSeconds = 15;

}  // namespace

SessionManagerTask::SessionManagerTask(base::Task* parent, SessionManager* manager)
    : XmppTask(parent, xmpp::HandlerLevel::kSingle), send_parent_(parent), manager_(manager) {
  manager->Destroyed.Connect(this, [this] {
    manager_ = nullptr;
    Abort();
  });
}

void SessionManagerTask::EnableOutgoingMessages() {
  manager_->OutgoingMessage.Connect(this, &SessionManagerTask::OnOutgoingMessage);
  // The server connection is the signaling, and it is there for as long as this task is.
  manager_->SignalingRequested.Connect(this, [this] { manager_->OnSignalingReady(); });
}

bool SessionManagerTask::HandleStanza(const XmlElement& stanza) {
  if (!SessionManager::IsSessionMessage(stanza)) return false;
  QueueStanza(stanza);
  return true;
}

int SessionManagerTask::ProcessStart() {
  const XmlElement* const stanza = NextStanza();
  if (!stanza) return kBlocked;
  manager_->OnIncomingMessage(*stanza);
  return kStart;
}

void SessionManagerTask::Stop() {
  DisconnectAll();
  XmppTask::Stop();
}

void SessionManagerTask::OnOutgoingMessage(const XmlElement& stanza) {
  // Not a child of this task: the last "terminate" goes out when the manager has gone.
  auto task = std::make_unique<SessionSendTask>(send_parent_, manager_);
  task->Send(stanza);
  Launch(std::move(task));
}

SessionSendTask::SessionSendTask(base::Task* parent, SessionManager* manager)
    : XmppTask(parent, xmpp::HandlerLevel::kSingle), manager_(manager) {
  set_timeout_seconds(kAnswerTimeoutSeconds);
  manager->Destroyed.Connect(this, [this] { manager_ = nullptr; });
}

void SessionSendTask::Send(const XmlElement& stanza) {
  stanza_.emplace(stanza);
  if (stanza.HasAttr(xmpp::QN_ID)) {
    set_task_id(stanza.Attr(xmpp::QN_ID));
  } else {
    stanza_->SetAttr(xmpp::QN_ID, task_id());
  }
}

bool SessionSendTask::HandleStanza(const XmlElement& stanza) {
  // An answer of ours carries the peer's id, which may equal that of one of our requests.
  if (GetState() != kResponse) return false;
  const std::string& type = stanza.Attr(xmpp::QN_TYPE);
  if (type != xmpp::STR_RESULT && type != xmpp::STR_ERROR) return false;
  if (stanza.Attr(xmpp::QN_ID) != task_id()) return false;
  if (!MatchResponseIq(stanza, xmpp::Jid(stanza_->Attr(xmpp::QN_TO)), task_id())) return false;
  QueueStanza(stanza);
  return true;
}

// Nothing waits for the answer to a "terminate": its session has gone by then, or never was. A
// stranger who draws one after another and answers none would hold a task for each.
int SessionSendTask::ProcessStart() {
  SendStanza(*stanza_);
  if (stanza_->Attr(xmpp::QN_TYPE) != xmpp::STR_SET) return kDone;
  const XmlElement* const session = stanza_->FirstNamed(QN_SESSION);
  return session && session->Attr(xmpp::QN_TYPE) == message_type::kTerminate ? kDone : kResponse;
}

int SessionSendTask::ProcessResponse() {
  if (!manager_ || GetClient()->GetState() != xmpp::XmppEngine::State::kOpen) return kDone;
  const XmlElement* const answer = NextStanza();
  if (!answer) return kBlocked;
  if (answer->Attr(xmpp::QN_TYPE) == xmpp::STR_RESULT) {
    manager_->OnIncomingResponse(*stanza_, *answer);
  } else {
    manager_->OnFailedSend(*stanza_, answer);
  }
  return kDone;
}

int SessionSendTask::OnTimeout() {
  if (manager_) manager_->OnFailedSend(*stanza_, nullptr);
  return kDone;
}

}  // namespace p2p
