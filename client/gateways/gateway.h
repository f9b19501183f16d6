// One gateway: the user's account with it, and whether that is logged in.
//
// Its manager owns it; the pointer is shared only to outlast an observer that removes the gateway.
// The operations of IJGateway carry themselves to the network object's thread, on which all the
// rest runs.

#pragma once

#include <memory>
#include <string>

#include "base/text/crypt_string.h"
#include "base/thread/signal.h"
#include "base/thread/timer.h"
#include "client/gateways/gateway_tasks.h"
#include "client/gateways/interfaces.h"
#include "client/tasks/disc_task.h"
#include "xmpp/status.h"

namespace client {

class CJGatewayManager;
class CJNetWork;

class CJGateway final : public IJGateway,
                        public base::HasSlots,
                        public std::enable_shared_from_this<CJGateway> {
 public:
  static constexpr int kLoginTimeoutMs = 120'000;

  CJGateway(CJNetWork* network, CJGatewayManager* manager, std::string jid, GatewayType type);

  int Login(const char* user, const char* password, bool auto_login) override;
  int RemoveAccount() override;
  int SetAutoLogin(bool auto_login) override;
  int Logoff() override;
  int AddContact(const char* legacy_id, const char* name, const char* group) override;
  GatewayType GetType() override { return type_; }
  int GetInfo(tagJGatewayInfo* info) override;
  void SetKeepSettings(bool keep) override;
  bool GetKeepSettings() override;

  const std::string& jid() const { return jid_; }
  tagJGatewayPrivate Settings() const { return {jid_, auto_login_}; }
  bool IsOffline() const { return login_ == LoginState::kOffline; }
  // Registered and online.
  bool IsUsable() const;

  // Asks the gateway whether the user is registered with it.
  void Check(GatewayFollowUp follow_up);
  void SendOwnStatus();
  void PublishVCard(CProtocolInfo* card);
  void LogOut();
  void OnPresence(xmpp::Status::Show show);

 private:
  enum class Registration { kNone = 0, kRegistering = 1, kRegistered = 2, kUnregistering = 3 };
  enum class LoginState { kOffline = 0, kLoggingOut = 1, kLoggingIn = 2, kOnline = 3 };

  // Runs `work` on the network object's thread. -1 in its place unless the manager is active.
  template <typename Function>
  int WhenActive(Function work);
  // The task is the runner's, and runs once the caller has connected to it. The network object must
  // have its client.
  template <typename Task, typename... Arguments>
  Task* Launch(Arguments&&... arguments);
  // An observer may remove this gateway.
  void Notify(GatewayEvent event, intptr_t data = 0);

  bool TakeAccount(const char* user, const char* password);
  void StoreAutoLogin(bool auto_login);
  void SetRegistration(Registration state);
  void SettleRegistration(Registration state);
  void Request(IqKind kind, GatewayFollowUp follow_up);
  void Register(bool log_in);
  void Unregister(GatewayFollowUp follow_up);

  void StartLogin();
  void AnnounceLogin();
  void SendStatus(const xmpp::Status& status);
  void OnLoginTimeout();

  void OnChecked(const xmpp::XmlElement& answer, IqKind kind, bool failed, const DiscoInfo& target);
  void OnRegistrationAnswer(const xmpp::XmlElement& answer, IqKind kind, bool failed,
                            const tagJGatewayRegister& request);
  void OnForm(const xmpp::XmlElement& form, GatewayFollowUp follow_up);
  void OnRegistered(bool failed, GatewayFollowUp follow_up);
  void OnUnregistered(GatewayFollowUp follow_up);
  void OnUnregistrationFailed(GatewayFollowUp follow_up);
  void OnSettingsRead(IqKind kind, bool failed, const tagJGatewayPrivate& settings);
  void OnTranslated(bool failed, const tagJGatewayPrompt& prompt);

  CJNetWork* const network_;
  CJGatewayManager* const manager_;
  const std::string jid_;
  const GatewayType type_;

  std::string user_;
  base::CryptString password_;
  bool auto_login_ = false;
  bool keep_settings_ = true;

  Registration registration_ = Registration::kNone;
  Registration previous_registration_ = Registration::kNone;
  LoginState login_ = LoginState::kOffline;
  base::Timer login_timer_;
};

}  // namespace client
