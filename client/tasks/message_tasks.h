// The tasks that send one message and end. Once started they belong to the runner, on the XMPP
// thread.

#pragma once

#include <optional>

#include "base/thread/signal.h"
#include "client/compose/group.h"
#include "client/compose/message.h"
#include "vorkatel/protocol_info.h"
#include "vorkatel/ref_ptr.h"
#include "xmpp/xmpp_task.h"

namespace client {

// To a user or a room. It ends in kDone, also with nothing to send.
class CJMessageTask : public xmpp::XmppTask {
 public:
  CJMessageTask(base::Task* parent, MessageKind kind) : XmppTask(parent), kind_(kind) {}

  // Takes a reference. The object is read when the task runs.
  void SetInfo(CProtocolInfo* data) { data_ = RefPtr(data); }

  // With JTimeout::kMessage, when the task was not run in time. It sends all the same.
  base::Signal<int, CProtocolInfo*> SignalFailure;

 protected:
  int ProcessStart() override;
  int OnTimeout() override;

 private:
  const MessageKind kind_;
  RefPtr<CProtocolInfo> data_;
};

// To an IM group. It ends in kError when nothing was sent.
class CIMGroupMessageTask : public xmpp::XmppTask {
 public:
  CIMGroupMessageTask(base::Task* parent, GroupMessageKind kind) : XmppTask(parent), kind_(kind) {}

  // Composes the message at once. False, with nothing changed, for null.
  bool SetInfo(const CProtocolInfo* data);

  // Never emitted: the group answers with ordinary messages.
  base::Signal<int, CProtocolInfo*> SignalFailure;

 protected:
  int ProcessStart() override;
  int OnTimeout() override { return kBlocked; }

 private:
  const GroupMessageKind kind_;
  std::optional<xmpp::XmlElement> message_;
};

}  // namespace client
