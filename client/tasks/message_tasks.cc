/*
 * A CJMessageTask composes its message when it runs, so it sends its data as they are by then. A
 * CIMGroupMessageTask composes in SetInfo, and later changes to the data do not reach the message.
 */
#include "client/tasks/message_tasks.h"

#include "vorkatel/events.h"

namespace client {

int CJMessageTask::ProcessStart() {
  if (const auto message = ComposeMessage(kind_, data_.get())) SendStanza(*message);
  return kDone;
}

int CJMessageTask::OnTimeout() {
  SignalFailure(JTimeout::kMessage, data_.get());
  return kInit;
}

bool CIMGroupMessageTask::SetInfo(const CProtocolInfo* data) {
  if (!data) return false;
  if (auto message = ComposeGroupMessage(kind_, data)) message_.emplace(std::move(*message));
  return true;
}

int CIMGroupMessageTask::ProcessStart() {
  return message_ && SendStanza(*message_) == xmpp::XmppResult::kOk ? kDone : kError;
}

}  // namespace client
