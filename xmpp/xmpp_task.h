// The base of every task that sends or waits for stanzas. It stands somewhere below an XmppClient
// that has been given its connection, belongs to the runner once started, and ends with the client
// at the latest. XMPP thread only.
//
// HandleStanza runs inside the parser: it decides, calls QueueStanza and returns true. The work is
// done in the task's own steps, with NextStanza.

#pragma once

#include <deque>
#include <memory>
#include <string>
#include <string_view>

#include "base/thread/signal.h"
#include "base/thread/task.h"
#include "xmpp/jid.h"
#include "xmpp/shared_stanza.h"
#include "xmpp/xml_element.h"
#include "xmpp/xmpp_engine.h"

namespace xmpp {

class XmppClient;

class XmppTask : public base::Task, public XmppStanzaHandler, public base::HasSlots {
 public:
  // Stanzas are offered from now on, not only from Start.
  explicit XmppTask(base::Task* parent, HandlerLevel level = HandlerLevel::kNone);
  ~XmppTask() override;

  // Null once the task has stopped.
  virtual XmppClient* GetClient() const { return client_; }

  // The id for this task's request; at first the connection's next.
  std::string GetTaskId() const { return task_id_; }
  const std::string& task_id() const { return task_id_; }
  void set_task_id(std::string_view id) { task_id_ = id; }

  bool HandleStanza(const XmlElement& /*stanza*/) override { return false; }
  virtual void OnDisconnect() { Error(); }
  // The state in which the task ends when all goes well.
  virtual int GetSuccessState() const { return kDone; }

  // Leaves out each attribute that would be empty.
  static XmlElement MakeIq(std::string_view type, const Jid& to, std::string_view id);
  static XmlElement MakeIqResult(const XmlElement& request);
  // Whether it is an "iq" of that type with such a child.
  static bool MatchRequestIq(const XmlElement& stanza, std::string_view type, const QName& child);
  // Whether it is an "iq" with that id from `sender`. The empty JID stands for no sender, our
  // server or our own bare JID.
  bool MatchResponseIq(const XmlElement& stanza, const Jid& sender, std::string_view id) const;

 protected:
  XmppResult SendStanza(const XmlElement& stanza);
  XmppResult SendStanzaError(const XmlElement& offender, StanzaError code, std::string_view text);

  // Keeps the stanza, shared with the engine's offer, or else a copy; and wakes the task.
  virtual void QueueStanza(const XmlElement& stanza);
  // The oldest queued stanza, or null. It lasts until the next call, or until the task ends.
  const XmlElement* NextStanza();

  void Stop() override;

 private:
  void LeaveClient();

  XmppClient* client_;
  std::string task_id_;
  std::deque<SharedStanza> stanzas_;
  SharedStanza taken_;  // The one that NextStanza gave out.
};

}  // namespace xmpp
