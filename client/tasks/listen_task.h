// Takes the traffic that nobody asked for, sorts it, and signals it. It never sends.
//
// There is one below the client for as long as the stream is open, on the XMPP thread. What a
// signal passes is valid during the call.

#pragma once

#include "base/thread/signal.h"
#include "client/iq_kind.h"
#include "vorkatel/presence_data.h"
#include "xmpp/status.h"
#include "xmpp/xmpp_task.h"

namespace client {

class CJListentask : public xmpp::XmppTask {
 public:
  explicit CJListentask(base::Task* parent) : XmppTask(parent, xmpp::HandlerLevel::kType) {}

  bool HandleStanza(const xmpp::XmlElement& stanza) override;

  base::Signal<const xmpp::XmlElement&> SignalMessage;
  base::Signal<const xmpp::Status&> SignalStatus;
  base::Signal<CSubcribeOperator*> SignalSubscribe;
  base::Signal<const xmpp::XmlElement&> SignalRoomPresence;
  base::Signal<CBasicdataOperator*> SignalBasicdata;
  // A presence of type "error" that is no room's: one of ours that came back refused, if it is from
  // the own account or its server.
  base::Signal<const xmpp::XmlElement&> SignalRefusal;
  // Like the answer to a request, but with the part that matters, and never with a data object.
  base::Signal<const xmpp::XmlElement&, IqKind, IqStatus, CProtocolInfo*> SignalIq;
  // Reserved: never emitted.
  base::Signal<const xmpp::XmlElement&> SignalSpare;

 protected:
  int ProcessStart() override;

 private:
  void SortIq(const xmpp::XmlElement& iq);
  void SortPresence(const xmpp::XmlElement& presence);
};

}  // namespace client
