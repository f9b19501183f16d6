/*
 * Sends the element if there is one, otherwise the raw text through the client. Empty text, or no
 * client, ends in kDone without sending.
 */
#include "client/tasks/query_filter_task.h"

#include "xmpp/xmpp_client.h"

namespace client {

int QueryFilterTask::ProcessStart() {
  if (!element_ && (raw_text_.empty() || !GetClient())) return kDone;
  const xmpp::XmppResult result =
      element_ ? SendStanza(*element_) : GetClient()->SendRaw(raw_text_);
  return result == xmpp::XmppResult::kOk ? kDone : kError;
}

}  // namespace client
