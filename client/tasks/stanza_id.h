// The ids that tasks put on their stanzas.

#pragma once

#include <string>

#include "xmpp/xmpp_client.h"
#include "xmpp/xmpp_task.h"

namespace client {

// The JID that the server bound. Empty before that, and once the task has stopped.
inline const xmpp::Jid& OwnJid(const xmpp::XmppTask& task) {
  return task.GetClient() ? task.GetClient()->FullJid() : xmpp::JID_EMPTY;
}

// As in "alice_7".
inline std::string ShortStanzaId(const xmpp::XmppTask& task) {
  return OwnJid(task).Node() + "_" + task.task_id();
}

// As in "alice@example.com/desk_7".
inline std::string LongStanzaId(const xmpp::XmppTask& task) {
  return OwnJid(task).Str() + "_" + task.task_id();
}

}  // namespace client
