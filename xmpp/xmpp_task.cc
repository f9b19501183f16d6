#include "xmpp/xmpp_task.h"

#include <utility>

#include "xmpp/constants.h"
#include "xmpp/xmpp_client.h"

namespace xmpp {

XmppTask::XmppTask(base::Task* parent, HandlerLevel level)
    : Task(parent), client_(static_cast<XmppClient*>(parent->GetParent(XmppClientTaskCode))) {
  // A parent that has stopped no longer knows its client.
  if (!client_) return;
  task_id_ = client_->NextId();
  client_->AddXmppTask(this, level);
}

XmppTask::~XmppTask() { LeaveClient(); }

XmlElement XmppTask::MakeIq(std::string_view type, const Jid& to, std::string_view id) {
  XmlElement iq(QN_IQ);
  if (!type.empty()) iq.AddAttr(QN_TYPE, type);
  if (!to.empty()) iq.AddAttr(QN_TO, to.Str());
  if (!id.empty()) iq.AddAttr(QN_ID, id);
  return iq;
}

XmlElement XmppTask::MakeIqResult(const XmlElement& request) {
  XmlElement iq(QN_IQ);
  iq.AddAttr(QN_TYPE, STR_RESULT);
  if (request.HasAttr(QN_FROM)) iq.AddAttr(QN_TO, request.Attr(QN_FROM));
  iq.AddAttr(QN_ID, request.Attr(QN_ID));
  return iq;
}

bool XmppTask::MatchRequestIq(const XmlElement& stanza, std::string_view type, const QName& child) {
  return stanza.Name() == QN_IQ && stanza.Attr(QN_TYPE) == type && stanza.FirstNamed(child);
}

bool XmppTask::MatchResponseIq(const XmlElement& stanza, const Jid& sender,
                               std::string_view id) const {
  if (stanza.Name() != QN_IQ || stanza.Attr(QN_ID) != id) return false;
  const std::string& from_text = stanza.Attr(QN_FROM);
  if (from_text.empty()) return sender.empty();

  // A stranger whose address we cannot parse must not pass for "no sender".
  const Jid from(from_text);
  if (from.empty()) return false;
  if (!sender.empty()) return from == sender;
  if (!client_) return false;
  const Jid& own = client_->FullJid();
  return from.IsBare() && from.Domain() == own.Domain() &&
         (from.Node().empty() || from.Node() == own.Node());
}

XmppResult XmppTask::SendStanza(const XmlElement& stanza) {
  return client_ ? client_->SendStanza(stanza) : XmppResult::kBadState;
}

XmppResult XmppTask::SendStanzaError(const XmlElement& offender, StanzaError code,
                                     std::string_view text) {
  return client_ ? client_->SendStanzaError(offender, code, text) : XmppResult::kBadState;
}

void XmppTask::QueueStanza(const XmlElement& stanza) {
  SharedStanza shared = client_ ? client_->ShareStanza(stanza) : SharedStanza();
  stanzas_.push_back(shared ? std::move(shared)
                            : SharedStanza(std::make_unique<XmlElement>(stanza)));
  Wake();
}

const XmlElement* XmppTask::NextStanza() {
  taken_ = SharedStanza();
  if (stanzas_.empty()) return nullptr;
  taken_ = std::move(stanzas_.front());
  stanzas_.pop_front();
  return taken_.get();
}

void XmppTask::Stop() {
  LeaveClient();
  Task::Stop();
}

void XmppTask::LeaveClient() {
  // The one given out may still be in use: a task may stop while it hands it on.
  stanzas_.clear();
  if (client_) std::exchange(client_, nullptr)->RemoveXmppTask(this);
}

}  // namespace xmpp
