// The two tasks that join a session manager to an XMPP client: one takes the session stanzas that
// arrive, the other sends one and waits for its answer. They belong to the client's task tree, on
// the signaling thread, and may outlive the manager.

#pragma once

#include <optional>

#include "xmpp/xmpp_task.h"

namespace p2p {

class SessionManager;

class SessionManagerTask : public xmpp::XmppTask {
 public:
  SessionManagerTask(base::Task* parent, SessionManager* manager);

  // From now on the manager's stanzas go out through this task's client.
  void EnableOutgoingMessages();

  bool HandleStanza(const xmpp::XmlElement& stanza) override;

 private:
  int ProcessStart() override;
  void Stop() override;
  void OnOutgoingMessage(const xmpp::XmlElement& stanza);

  base::Task* const send_parent_;
  SessionManager* manager_;
};

class SessionSendTask : public xmpp::XmppTask {
 public:
  SessionSendTask(base::Task* parent, SessionManager* manager);

  // Before Start. An answer keeps its id; a request gets this task's.
  void Send(const xmpp::XmlElement& stanza);

  bool HandleStanza(const xmpp::XmlElement& stanza) override;

 private:
  int ProcessStart() override;
  int ProcessResponse() override;
  int OnTimeout() override;

  SessionManager* manager_;
  std::optional<xmpp::XmlElement> stanza_;
};

}  // namespace p2p
