/*
 * Each setter composes a presence and hands it to Prepare, which holds it until ProcessStart sends
 * it. A further call before the start replaces the presence, so the last one goes out.
 */
#include "client/tasks/presence_tasks.h"

#include "client/constants.h"
#include "client/tasks/stanza_id.h"

namespace client {

using xmpp::XmlElement;
using xmpp::XmppResult;

// The view points into the held presence, so the next successful Prepare invalidates it.
std::string_view CJPresenceTask::addressee() const {
  return presence_ ? std::string_view(presence_->Attr(xmpp::QN_TO)) : std::string_view();
}

XmppResult CJPresenceTask::Prepare(std::optional<XmlElement> presence) {
  if (GetState() != kInit) return XmppResult::kBadState;
  // Without a new presence the old one still goes, and a task started like that ends in kError.
  presence_.reset();
  if (presence) presence_.emplace(std::move(*presence));
  return XmppResult::kOk;
}

int CJPresenceTask::ProcessStart() {
  return presence_ && SendStanza(*presence_) == XmppResult::kOk ? kDone : kError;
}

XmppResult CJChgStatusTask::SetStatus(const xmpp::Status& status, std::string_view id) {
  return Prepare(TranslateStatus(status).AddAttr(xmpp::QN_ID, id));
}

XmppResult CJChgStatusTask::SetInvisible(std::string_view id) {
  return Prepare(
      XmlElement(xmpp::QN_PRESENCE).AddAttr(xmpp::QN_ID, id).AddAttr(xmpp::QN_TYPE, STR_INVISIBLE));
}

XmppResult CJChgStatusTask::SetDirectedStatus(const xmpp::Status& status, const xmpp::Jid& to) {
  return Prepare(TranslateStatus(status).AddAttr(xmpp::QN_TO, to.Str()));
}

XmppResult CJChgStatusTask::SetProbe(const xmpp::Jid& to) {
  return Prepare(PresenceTo(to.Str(), "probe"));
}

void CJChgBasicdataTask::SetBasicdata(const CBasicdataOperator* profile) {
  if (profile) Prepare(ComposeBasicData(*profile));
}

void CJSubscribeTask::SetInfo(const CSubcribeOperator* subscription) {
  if (subscription) Prepare(ComposeSubscription(*subscription));
}

bool CJMChatPresencetask::SetPresence(std::string_view occupant, xmpp::Status::Show show) {
  // The id is made from the own JID as it is at this call, not at the start of the task.
  Prepare(ComposeRoomPresence(kind_, LongStanzaId(*this), occupant, show, profile_));
  return true;
}

bool CIMGroupPresenceTask::SetInfo(const CProtocolInfo* data) {
  if (!data) return false;
  Prepare(ComposeGroupPresence(kind_, data));
  return true;
}

}  // namespace client
