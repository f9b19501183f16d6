/*
 * Keeps the registration and the log-in of one gateway as two separate states, and moves them with
 * IQ requests and directed presence. The host's calls switch to the network object's thread, start
 * a request and return; the answers reach handlers there that set the state and notify the
 * observers. A GatewayFollowUp travels with each check and registration request and comes back
 * with the answer, so the handler knows what the request was for. A log-in to a registered account
 * runs from StartLogin through Check, OnChecked, OnForm and AnnounceLogin to OnPresence, with one
 * timer over the whole path.
 */
#include "client/gateways/gateway.h"

#include <utility>

#include "base/text/fixed_text.h"
#include "client/constants.h"
#include "client/gateways/gateway_manager.h"
#include "client/network.h"
#include "client/parse/fields.h"
#include "client/tasks/presence_tasks.h"
#include "vorkatel/commands.h"
#include "vorkatel/roster_data.h"

namespace client {
namespace {

using xmpp::XmlElement;
using FollowUp = GatewayFollowUp;
using Show = xmpp::Status::Show;

constexpr int kRefused = -1;
constexpr int kAlreadyLoggingIn = 1;
constexpr int kAlreadyOnline = 2;
constexpr char kRegisteredFeature[] = "jabber:iq:registered";

// A check has two steps, the service query and then the account form; this turns the purpose of
// the first into that of the second. kLoginCheck (107) becomes kLogIn (101), while kAccountLookUp
// (106) becomes kNothing, so that the form then only fills in the account.
FollowUp FollowUpOfForm(FollowUp of_check) {
  if (of_check == FollowUp::kDiscovery) return FollowUp::kAdopt;
  return of_check == FollowUp::kLoginCheck ? FollowUp::kLogIn : FollowUp::kNothing;
}

// Tells a removal that is the first half of an account change from a plain one. The two differ in
// what follows success and in the event that reports a failure.
bool ChangesAccount(FollowUp follow_up) {
  return follow_up == FollowUp::kRegister || follow_up == FollowUp::kRegisterAndLogIn;
}

}  // namespace

// The timer gets the network object's thread, so OnLoginTimeout shares login_ with the other
// handlers without a lock.
CJGateway::CJGateway(CJNetWork* network, CJGatewayManager* manager, std::string jid,
                     GatewayType type)
    : network_(network),
      manager_(manager),
      jid_(std::move(jid)),
      type_(type),
      login_timer_(&network->thread(), [this] { OnLoginTimeout(); }) {}

// The manager is tested on the network object's thread, right before the work, so the work can
// count on a client for its tasks. The lambdas only refer to the caller's arguments, which is
// enough because the caller waits for the result.
template <typename Function>
int CJGateway::WhenActive(Function work) {
  return network_->thread().InvokeOr(kRefused,
                                     [&] { return manager_->CanSend() ? work() : kRefused; });
}

template <typename Task, typename... Arguments>
Task* CJGateway::Launch(Arguments&&... arguments) {
  return base::Task::Launch(
      std::make_unique<Task>(network_->client(), std::forward<Arguments>(arguments)...));
}

// Callers do this last, or hold a reference as OnUnregistered does, since the gateway may be gone
// when it returns.
void CJGateway::Notify(GatewayEvent event, intptr_t data) { manager_->Notify(event, type_, data); }

// The host's operations.

int CJGateway::Login(const char* user, const char* password, bool auto_login) {
  return WhenActive([&] {
    // TakeAccount stands first so that it runs in every registration state. Behind the || it would
    // be skipped for an unregistered gateway, and the new user and password would be lost.
    const bool is_new = TakeAccount(user, password) || registration_ == Registration::kNone;
    if (is_new && IsOffline()) {
      Register(auto_login);
    } else if (is_new) {
      // A gateway that is not offline first gives up its old account. OnUnregistered then
      // registers the new one, which TakeAccount has already stored.
      LogOut();
      Unregister(auto_login ? FollowUp::kRegisterAndLogIn : FollowUp::kRegister);
    } else if (registration_ == Registration::kRegistered && auto_login) {
      StartLogin();
    }
    StoreAutoLogin(auto_login);
    return 0;
  });
}

int CJGateway::RemoveAccount() {
  return WhenActive([&] {
    // Empty texts clear the stored account, where null would keep it. The removal request names no
    // user, so it can still go out after this.
    TakeAccount("", "");
    if (registration_ == Registration::kRegistering || registration_ == Registration::kRegistered) {
      Unregister(FollowUp::kNothing);
    }
    return 0;
  });
}

int CJGateway::SetAutoLogin(bool auto_login) {
  return WhenActive([&] {
    // The flag is stored even when the call then returns 1, 2 or -1 because of the log-in state.
    StoreAutoLogin(auto_login);
    if (login_ == LoginState::kLoggingOut) return kRefused;
    if (login_ == LoginState::kLoggingIn) return kAlreadyLoggingIn;
    if (login_ == LoginState::kOnline) return kAlreadyOnline;
    StartLogin();
    return 0;
  });
}

int CJGateway::Logoff() {
  return WhenActive([&] {
    LogOut();
    return 0;
  });
}

int CJGateway::AddContact(const char* legacy_id, const char* name, const char* group) {
  return WhenActive([&] {
    if (login_ != LoginState::kOnline || !legacy_id) return kRefused;
    // The name and group are not sent to the gateway. They ride along in the task so that
    // OnTranslated has them for the roster.
    tagJGatewayPrompt prompt = {.jid = jid_, .contact = legacy_id};
    prompt.name = base::TextOrEmpty(name);
    prompt.group = base::TextOrEmpty(group);
    Launch<CJIqGatewayPromptTask>(prompt)->SignalResult.Connect(this, &CJGateway::OnTranslated);
    return 0;
  });
}

int CJGateway::GetInfo(tagJGatewayInfo* info) {
  if (!info) return kRefused;
  // Goes around WhenActive, so that a known account can be read even while nothing can be sent.
  return network_->thread().InvokeOr(kRefused, [&] {
    *info = {.type = type_, .auto_login = auto_login_};
    base::WriteField(info->user, user_);
    base::WriteField(info->password, password_.GetText());
    if (!user_.empty() && !password_.empty()) return 0;
    // Both fields are already written, so a caller may get a user without a password along with
    // the -1. If the gateway's form has the account, OnForm stores it and kRegistered follows.
    Check(FollowUp::kAccountLookUp);
    return kRefused;
  });
}

void CJGateway::SetKeepSettings(bool keep) {
  network_->thread().Invoke([&] { keep_settings_ = keep; });
}

bool CJGateway::GetKeepSettings() {
  return network_->thread().InvokeOr(false, [&] { return keep_settings_; });
}

// The account.

bool CJGateway::IsUsable() const {
  return registration_ == Registration::kRegistered && login_ == LoginState::kOnline;
}

// Whether it differs from the stored one.
bool CJGateway::TakeAccount(const char* user, const char* password) {
  // Compared before the members are overwritten. A null counts as no difference: with "ann"
  // stored, the call ("ann", nullptr) gives false.
  const bool differs = (user && user_ != user) || (password && password_.GetText() != password);
  if (user) user_ = user;
  if (password) password_ = base::CryptString(password);
  return differs;
}

void CJGateway::StoreAutoLogin(bool auto_login) {
  const bool changed = std::exchange(auto_login_, auto_login) != auto_login;
  if (!changed || !keep_settings_) return;
  // One stored element holds the flags of all kept gateways, so the write takes the manager's
  // whole list and not just this flag.
  Launch<CJIqGatewayPrivateTask>(IqKind::kWriteGatewaySettings, manager_->KeptSettings());
}

void CJGateway::OnSettingsRead(IqKind /*kind*/, bool failed, const tagJGatewayPrivate& settings) {
  if (failed) return;
  auto_login_ = settings.auto_login;
  // This only reports the flag; no log-in starts here, even if it is true. The event also comes
  // when the storage has no entry for this gateway.
  Notify(GatewayEvent::kSettingsRead, 1);
}

void CJGateway::PublishVCard(CProtocolInfo* card) {
  CJIqTask* const task = Launch<CJIqTask>(IqKind::kPublishVCardTo);
  task->SetInfo(card);
  task->set_vcard_recipient(jid_);
}

void CJGateway::OnTranslated(bool failed, const tagJGatewayPrompt& prompt) {
  if (failed) return;
  CRosterItem contact;
  // By now this is the JID that the gateway gave for the other service's identifier.
  contact.m_jid = prompt.contact;
  contact.m_name = prompt.name;
  if (!prompt.group.empty()) contact.m_groups.push_back(prompt.group);
  const auto change = MakeRef<CRosterItemOperator>();
  change->m_mode = CRosterItemOperator::kSet;
  change->add(contact);
  network_->PostCommand(JCommand::kUpdateContact, 0, change.get(), CJNetWork::kOwnTimeoutSeconds);

  const auto request = MakeRef<CSubcribeOperator>();
  request->m_to = prompt.contact;
  request->m_kind = CSubcribeOperator::kSubscribe;
  network_->PostCommand(JCommand::kSubscription, 0, request.get(), CJNetWork::kOwnTimeoutSeconds);
}

// Registration.

void CJGateway::SetRegistration(Registration state) {
  // Remembers the state being left, for a failed removal to return to.
  previous_registration_ = std::exchange(registration_, state);
}

// The gateway has confirmed it, so there is no other state to fall back to.
void CJGateway::SettleRegistration(Registration state) {
  previous_registration_ = registration_ = state;
}

void CJGateway::Check(FollowUp follow_up) {
  if (!manager_->CanSend()) return;
  Launch<CJDiscTask>(IqKind::kDiscoInfo, DiscoInfo(jid_, static_cast<int>(follow_up)))
      ->SignalResult.Connect(this, &CJGateway::OnChecked);
}

void CJGateway::OnChecked(const XmlElement& answer, IqKind /*kind*/, bool /*failed*/,
                          const DiscoInfo& target) {
  // An answer without the feature ends the check with no event. After StartLogin it is then the
  // timer that reports kLoginFailed.
  if (!ParseDiscoInfo(answer).HasFeature(kRegisteredFeature)) return;
  SettleRegistration(Registration::kRegistered);
  Request(IqKind::kGatewayForm, FollowUpOfForm(static_cast<FollowUp>(target.value)));
}

void CJGateway::Request(IqKind kind, FollowUp follow_up) {
  if (!manager_->CanSend()) return;
  Launch<CJIqGatewayRegisterTask>(kind, tagJGatewayRegister{jid_, user_, password_, follow_up})
      ->SignalResult.Connect(this, &CJGateway::OnRegistrationAnswer);
}

void CJGateway::Register(bool log_in) {
  SetRegistration(Registration::kRegistering);
  Request(IqKind::kGatewayRegister, log_in ? FollowUp::kLogIn : FollowUp::kNothing);
}

void CJGateway::Unregister(FollowUp follow_up) {
  SetRegistration(Registration::kUnregistering);
  Request(IqKind::kGatewayRemove, follow_up);
}

void CJGateway::OnRegistrationAnswer(const XmlElement& answer, IqKind kind, bool failed,
                                     const tagJGatewayRegister& request) {
  // `failed` is not consulted for a form; OnForm goes by whether the two texts are there.
  if (kind == IqKind::kGatewayForm) {
    OnForm(Child(answer, QN_REGISTER_QUERY), request.follow_up);
  } else if (kind == IqKind::kGatewayRegister) {
    OnRegistered(failed, request.follow_up);
  } else if (failed) {
    OnUnregistrationFailed(request.follow_up);
  } else {
    OnUnregistered(request.follow_up);
  }
}

void CJGateway::OnForm(const XmlElement& form, FollowUp follow_up) {
  const std::string& user = form.TextNamed(QN_REGISTER_USERNAME);
  const std::string& password = form.TextNamed(QN_REGISTER_PASSWORD);
  // Without both texts the stored account stays as it is. Only a log-in that waits for the form is
  // reported as failed; a discovery or a look-up ends quietly.
  if (user.empty() || password.empty()) {
    if (follow_up == FollowUp::kLogIn) Notify(GatewayEvent::kLoginFailed);
    return;
  }

  TakeAccount(user.c_str(), password.c_str());
  // auto_login_ starts as false, so a newly discovered gateway normally takes the second branch
  // and reads the stored flag. The first serves a discovery during which the host has already set
  // the flag.
  if (follow_up == FollowUp::kLogIn || (follow_up == FollowUp::kAdopt && auto_login_)) {
    AnnounceLogin();
  } else if (follow_up == FollowUp::kAdopt && keep_settings_ && manager_->CanSend()) {
    Launch<CJIqGatewayPrivateTask>(IqKind::kReadGatewaySettings, std::vector{Settings()})
        ->SignalResult.Connect(this, &CJGateway::OnSettingsRead);
  }
  Notify(GatewayEvent::kRegistered);
}

void CJGateway::OnRegistered(bool failed, FollowUp follow_up) {
  if (failed) {
    SetRegistration(Registration::kNone);
    return Notify(GatewayEvent::kRegistrationFailed);
  }
  SettleRegistration(Registration::kRegistered);
  if (follow_up == FollowUp::kLogIn) AnnounceLogin();
  Notify(GatewayEvent::kRegistered);
}

void CJGateway::OnUnregistered(FollowUp follow_up) {
  // OnPresence can notify an observer that removes this gateway, while the lines after it still
  // use members. The extra reference keeps the object until the return.
  const auto self = shared_from_this();
  SettleRegistration(Registration::kNone);
  // Ends the log-in together with the registration. An account change depends on it, as
  // AnnounceLogin does nothing unless the gateway is offline.
  OnPresence(Show::kNone);
  if (ChangesAccount(follow_up)) {
    Register(follow_up == FollowUp::kRegisterAndLogIn);
  } else {
    auto_login_ = false;
  }
  Notify(GatewayEvent::kUnregistered);
}

void CJGateway::OnUnregistrationFailed(FollowUp follow_up) {
  // The argument is passed by value, so it is copied before SetRegistration overwrites the member.
  // After kRegistered and kUnregistering, this puts kRegistered back.
  SetRegistration(previous_registration_);
  if (!ChangesAccount(follow_up)) {
    Notify(GatewayEvent::kUnregistrationFailed);
  } else if (registration_ == Registration::kRegistered) {
    Notify(GatewayEvent::kAccountChangeFailed);
  }
}

// Logging in and out, which is done by directed presence.

void CJGateway::StartLogin() {
  // Started before the check, so a gateway that never answers it also ends in kLoginFailed, after
  // 120,000 ms.
  login_timer_.Start(kLoginTimeoutMs);
  Check(FollowUp::kLoginCheck);
}

void CJGateway::AnnounceLogin() {
  if (!IsOffline()) return;
  SendOwnStatus();
  login_ = LoginState::kLoggingIn;
  // A log-in from StartLogin keeps the time it has already used up. One that follows a new
  // registration may have no timer yet, and then gets the full period.
  if (!login_timer_.pending()) login_timer_.Start(kLoginTimeoutMs);
}

void CJGateway::LogOut() {
  if (IsOffline()) return;
  SendStatus({.available = false});
  login_ = LoginState::kLoggingOut;
}

void CJGateway::SendOwnStatus() { SendStatus(network_->OwnStatus()); }

// Also while the network object logs out.
void CJGateway::SendStatus(const xmpp::Status& status) {
  // Launch needs the client as the task's parent, so this test has to stay although CanSend is not
  // asked.
  if (network_->client()) Launch<CJChgStatusTask>()->SetDirectedStatus(status, xmpp::Jid(jid_));
}

// The event depends on the state before the presence: while logging in, an available one gives
// kLoggedIn and any other kLoginFailed. A repeated available presence while online gives none.
void CJGateway::OnPresence(Show show) {
  login_timer_.Stop();
  const bool available = show >= Show::kExtendedAway;
  const LoginState before =
      std::exchange(login_, available ? LoginState::kOnline : LoginState::kOffline);

  if (before == LoginState::kLoggingIn) {
    // The status may have changed since AnnounceLogin, and the manager passes changes only to
    // gateways that are already online.
    if (available) SendOwnStatus();
    Notify(available ? GatewayEvent::kLoggedIn : GatewayEvent::kLoginFailed);
  } else if (before == LoginState::kLoggingOut) {
    Notify(GatewayEvent::kLoggedOut);
  } else if (before == LoginState::kOnline && !available) {
    Notify(GatewayEvent::kConnectionLost, static_cast<intptr_t>(show));
  }
}

void CJGateway::OnLoginTimeout() {
  // Login with an unchanged account starts the timer even when the gateway is online; the second
  // test lets that one run out without effect.
  if (network_->GetState() != JState::kOnline || login_ == LoginState::kOnline) return;
  // Set before the presence goes out, so that an unavailable presence in reply finds kOffline and
  // causes no second event.
  login_ = LoginState::kOffline;
  SendStatus({.available = false});
  Notify(GatewayEvent::kLoginFailed);
}

}  // namespace client
