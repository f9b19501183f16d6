// The requests to gateways, and about them. Once started each belongs to the runner, on the XMPP
// thread. The `bool` in a signal tells of an error.

#pragma once

#include <string>
#include <utility>
#include <vector>

#include "base/text/crypt_string.h"
#include "client/tasks/iq_task.h"

namespace client {

// What the answer to a check or to a registration request leads to.
enum class GatewayFollowUp {
  kNothing = 0,
  kDiscovery = 100,  // Ask for the account, with kAdopt.
  kLogIn = 101,      // Send the presence that logs in.
  kRegister = 102,   // Register the new account.
  kRegisterAndLogIn = 103,
  kAdopt = 105,          // Log in if that is automatic, else read whether it should be.
  kAccountLookUp = 106,  // Ask for the account, with kNothing.
  kLoginCheck = 107,     // Ask for the account, with kLogIn.
};

struct tagJGatewayPrivate {
  std::string jid;
  bool auto_login = false;
};

// Reads or writes, in private storage, which gateways are logged in to automatically.
class CJIqGatewayPrivateTask : public CJIqTask {
 public:
  // `kind` is kReadGatewaySettings or kWriteGatewaySettings.
  CJIqGatewayPrivateTask(base::Task* parent, IqKind kind, std::vector<tagJGatewayPrivate> entries)
      : CJIqTask(parent, kind), entries_(std::move(entries)) {}

  // Once for each entry. After a read it has the stored flag, if there is one.
  base::Signal<IqKind, bool, const tagJGatewayPrivate&> SignalResult;

 protected:
  int ProcessStart() override;
  bool OnAnswer(const xmpp::XmlElement& answer, IqStatus status) override;

 private:
  std::vector<tagJGatewayPrivate> entries_;
};

struct tagJGatewayRegister {
  std::string jid;
  std::string user;
  base::CryptString password;
  GatewayFollowUp follow_up = GatewayFollowUp::kNothing;
};

// Registration with a gateway (XEP-0077).
class CJIqGatewayRegisterTask : public CJIqTask {
 public:
  // `kind` is kGatewayForm, kGatewayRegister or kGatewayRemove.
  CJIqGatewayRegisterTask(base::Task* parent, IqKind kind, const tagJGatewayRegister& account)
      : CJIqTask(parent, kind), account_(account) {}

  base::Signal<const xmpp::XmlElement&, IqKind, bool, const tagJGatewayRegister&> SignalResult;

 protected:
  int ProcessStart() override;
  bool OnAnswer(const xmpp::XmlElement& answer, IqStatus status) override;

 private:
  const tagJGatewayRegister account_;
};

struct tagJGatewayPrompt {
  std::string jid;          // The gateway's.
  std::string description;  // What the gateway says when it cannot translate.
  std::string contact;      // The other service's identifier; in the answer, the JID for it.
  std::string name;
  std::string group;
};

// Has a gateway translate a contact's identifier into a JID.
class CJIqGatewayPromptTask : public CJIqTask {
 public:
  CJIqGatewayPromptTask(base::Task* parent, tagJGatewayPrompt prompt)
      : CJIqTask(parent, xmpp::HandlerLevel::kSingle), prompt_(std::move(prompt)) {}

  base::Signal<bool, const tagJGatewayPrompt&> SignalResult;

 protected:
  int ProcessStart() override;
  bool OnAnswer(const xmpp::XmlElement& answer, IqStatus status) override;

 private:
  tagJGatewayPrompt prompt_;
};

}  // namespace client
