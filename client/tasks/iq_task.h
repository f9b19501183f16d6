// Sends one request and waits for its answer, which only the addressee can give. Once started it
// belongs to the runner, on the XMPP thread.

#pragma once

#include <optional>
#include <string>
#include <utility>

#include "base/thread/signal.h"
#include "client/iq_kind.h"
#include "vorkatel/protocol_info.h"
#include "vorkatel/ref_ptr.h"
#include "xmpp/xmpp_task.h"

namespace client {

class CJIqTask : public xmpp::XmppTask {
 public:
  CJIqTask(base::Task* parent, IqKind kind);
  // Of no kind, and so without a request unless a subclass composes one.
  CJIqTask(base::Task* parent, xmpp::HandlerLevel level);

  // Takes a reference. The object is read when the task runs, and comes back with the signals.
  void SetInfo(CProtocolInfo* data) { data_ = RefPtr(data); }
  // Where a vCard is published. Empty stands for the own account.
  void set_vcard_recipient(std::string jid) { vcard_recipient_ = std::move(jid); }

  bool HandleStanza(const xmpp::XmlElement& stanza) override;

  // With the whole answer; for IqKind::kRoster with its query.
  base::Signal<const xmpp::XmlElement&, IqKind, IqStatus, CProtocolInfo*> SignalResult;
  // With a JTimeout. The request then goes out once more, and the task ends without waiting, but
  // for the roster, whose answer it awaits for one more time-out.
  base::Signal<int, CProtocolInfo*> SignalFailure;

 protected:
  IqKind kind() const { return kind_; }

  // Sends it, and gives the next state.
  int SendRequest(const xmpp::XmlElement& request);
  // Passes the answer on. False goes on waiting.
  virtual bool OnAnswer(const xmpp::XmlElement& answer, IqStatus status);

  int ProcessStart() override;
  int ProcessResponse() override { return answered_ ? kDone : kBlocked; }
  int OnTimeout() override;

 private:
  std::optional<xmpp::XmlElement> ComposeRequest() const;

  const IqKind kind_;
  RefPtr<CProtocolInfo> data_;
  std::string vcard_recipient_;
  std::string request_id_;  // Empty until the request is sent.
  std::string addressee_;
  bool answered_ = false;
  bool timed_out_ = false;
};

}  // namespace client
