// One query of service discovery (XEP-0030). Once started it belongs to the runner, on the XMPP
// thread.

#pragma once

#include <string>
#include <utility>

#include "base/thread/message.h"
#include "client/disco_info.h"
#include "client/tasks/iq_task.h"

namespace client {

// Whom a query goes to.
struct DiscoInfo : base::MessageData {
  explicit DiscoInfo(std::string jid = {}, int value = 0) : jid(std::move(jid)), value(value) {}

  std::string jid;  // Empty stands for the own server.
  int value;        // The caller's own, which comes back with the answer.
};

class CJDiscTask : public CJIqTask {
 public:
  // `kind` is kDiscoItems or kDiscoInfo.
  CJDiscTask(base::Task* parent, IqKind kind, DiscoInfo target = DiscoInfo())
      : CJIqTask(parent, kind), target_(std::move(target)) {}

  // The answer, the kind, whether it is an error, and the target. Only for an answer that holds the
  // query that was asked for.
  base::Signal<const xmpp::XmlElement&, IqKind, bool, const DiscoInfo&> SignalResult;

 protected:
  int ProcessStart() override;
  bool OnAnswer(const xmpp::XmlElement& answer, IqStatus status) override;

 private:
  const xmpp::QName& QueryName() const;

  const DiscoInfo target_;
};

// The identities and features in the answer to an information query.
DiscoInfoResult ParseDiscoInfo(const xmpp::XmlElement& answer);

}  // namespace client
