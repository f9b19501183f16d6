#include "xmpp/xmpp_client.h"

#include <array>
#include <utility>

#include "base/io/check.h"
#include "base/thread/task_runner.h"
#include "xmpp/constants.h"
#include "xmpp/sasl_mechanisms.h"
#include "xmpp/xmpp_task.h"

namespace xmpp {
namespace {

using EngineError = XmppEngine::Error;
using EngineState = XmppEngine::State;

constexpr size_t kReadBytes = 4096;

// Sets a flag of the client's for as long as it stands on the stack. It must not nest on one flag,
// since the inner one would clear the flag while the outer still stands; and neither use can:
// OnSocketRead returns at once while `reading_` is set, and ReportClosed runs once in a client's
// life, which `closed_reported_` sees to.
class OnStack {
 public:
  explicit OnStack(bool& flag) : flag_(flag) {
    DCHECK(!flag_);
    flag_ = true;
  }
  OnStack(const OnStack&) = delete;
  OnStack& operator=(const OnStack&) = delete;
  ~OnStack() { flag_ = false; }

 private:
  bool& flag_;
};

// Our printer escapes "<" and ">" in values and texts, so plain searching finds the tags.
std::string WithoutCredentials(std::string_view bytes) {
  std::string trace(bytes);
  for (size_t tag = trace.find("<auth "); tag != std::string::npos;
       tag = trace.find("<auth ", tag + 1)) {
    const size_t tag_end = trace.find('>', tag);
    if (tag_end == std::string::npos) break;
    const std::string_view start_tag(&trace[tag], tag_end - tag);
    if (start_tag.find(NS_SASL) == std::string_view::npos) continue;
    const size_t text = tag_end + 1;
    trace.erase(text, trace.find('<', text) - text);
  }
  return trace;
}

}  // namespace

XmppClient::XmppClient(base::Task* parent) : Task(parent) {
  SignalDisconnected.Connect(this, &XmppClient::OnDisconnected);
}

XmppClient::~XmppClient() {
  // Tasks leave the engine as they stop, and nobody needs to hear of the socket's end.
  AbortAllChildren();
  DisconnectAll();
}

XmppResult XmppClient::Connect(const XmppClientSettings& settings, std::string_view language,
                               std::unique_ptr<AsyncSocket> socket,
                               std::unique_ptr<PreXmppAuth> pre_auth) {
  if (!socket) return XmppResult::kBadArgument;
  if (socket_) return XmppResult::kBadState;

  socket_ = std::move(socket);
  socket_->SignalConnected.Connect(this, [this] { engine_->Connect(); });
  socket_->SignalRead.Connect(this, &XmppClient::OnSocketRead);
  socket_->SignalClosed.Connect(this, [this] { engine_->ConnectionClosed(socket_->GetError()); });

  engine_ = XmppEngine::Create();
  engine_->SetSessionHandler(this);
  engine_->SetOutputHandler(this);
  engine_->SetRequestedResource(settings.resource);
  engine_->SetUseTls(settings.use_tls);
  engine_->SetLanguage(language);
  engine_->SetUser(Jid(settings.user, settings.host, ""));

  password_ = settings.password;
  auth_cookie_ = settings.auth_cookie;
  server_ = settings.server;
  allow_plain_ = settings.allow_plain;
  single_sign_on_ = settings.mechanism == XmppClientSettings::kSingleSignOn;
  pre_auth_ = std::move(pre_auth);
  return XmppResult::kOk;
}

XmppResult XmppClient::Disconnect() {
  if (!socket_) return XmppResult::kBadState;
  if (GetState() == EngineState::kOpen) socket_->Linger();
  return engine_->Disconnect();
}

EngineState XmppClient::GetState() const {
  return engine_ ? engine_->GetState() : EngineState::kNone;
}

EngineError XmppClient::GetError(int* subcode) const {
  if (engine_ && pre_engine_error_ == EngineError::kNone) return engine_->GetError(subcode);
  if (subcode) *subcode = pre_engine_subcode_;
  return pre_engine_error_;
}

const XmlElement* XmppClient::GetStreamError() const {
  return engine_ ? engine_->GetStreamError() : nullptr;
}

void XmppClient::AddXmppTask(XmppTask* task, HandlerLevel level) {
  tasks_.emplace_hint(tasks_.end(), task->unique_id(), task);
  engine_->AddStanzaHandler(task, level);
}

void XmppClient::RemoveXmppTask(XmppTask* task) {
  tasks_.erase(task->unique_id());
  engine_->RemoveStanzaHandler(task);
}

base::Task* XmppClient::GetParent(int code) {
  return code == XmppClientTaskCode ? this : Task::GetParent(code);
}

std::string XmppClient::GetStateName(int state) const {
  if (state == kPreXmppLogin) return "PRE_XMPP_LOGIN";
  if (state == kStartXmppLogin) return "START_XMPP_LOGIN";
  return Task::GetStateName(state);
}

int XmppClient::Process(int state) {
  if (state == kPreXmppLogin) return ProcessPreAuth();
  if (state == kStartXmppLogin) return ProcessConnect();
  return Task::Process(state);
}

int XmppClient::ProcessStart() {
  if (!engine_) return kResponse;
  const base::CryptString password = std::exchange(password_, base::CryptString());
  const Jid& user = engine_->GetUser();
  if (pre_auth_) {
    pre_auth_->SignalAuthDone.Connect(this, [this] { Wake(); });
    pre_auth_->StartPreXmppAuth(user, server_, password, auth_cookie_);
    return kPreXmppLogin;
  }
  if (single_sign_on_) {
    engine_->SetSaslHandler(std::make_unique<SsoSaslHandler>(user, password, allow_plain_));
  } else {
    engine_->SetSaslHandler(std::make_unique<PlainSaslHandler>(user, password, allow_plain_));
  }
  return kStartXmppLogin;
}

int XmppClient::ProcessPreAuth() {
  if (GetState() == EngineState::kClosed) return kResponse;
  if (!pre_auth_) return FailPreAuth(EngineError::kAuth, 0);
  if (!pre_auth_->IsAuthDone()) return kBlocked;
  if (pre_auth_->IsAuthorized()) {
    auth_cookie_ = pre_auth_->GetAuthCookie();
    engine_->SetSaslHandler(std::move(pre_auth_));
    return kStartXmppLogin;
  }
  if (pre_auth_->HadError()) return FailPreAuth(EngineError::kAuth, pre_auth_->GetError());
  captcha_challenge_ = pre_auth_->GetCaptchaChallenge();
  return FailPreAuth(EngineError::kUnauthorized, 0);
}

int XmppClient::FailPreAuth(EngineError error, int subcode) {
  pre_engine_error_ = error;
  pre_engine_subcode_ = subcode;
  pre_auth_.reset();
  ReportClosed();
  return kError;
}

int XmppClient::ProcessConnect() {
  if (GetState() == EngineState::kClosed || socket_->Connect(server_)) return kResponse;
  ReportClosed();
  return kError;
}

int XmppClient::ProcessResponse() {
  if (reading_ || delivering_signal_) return kBlocked;
  return !engine_ || GetState() == EngineState::kClosed ? kDone : kBlocked;
}

void XmppClient::ReportClosed() {
  if (std::exchange(closed_reported_, true)) return;
  const OnStack delivering(delivering_signal_);
  // The stanzas that came just before the end still wait in their tasks, which end with us.
  if (reading_) GetRunner()->RunTasks();
  SignalStateChange(EngineState::kClosed);
}

void XmppClient::OnSocketRead() {
  if (reading_) return;
  {
    const OnStack reading(reading_);
    std::array<char, kReadBytes> buffer;
    for (size_t count = 0; socket_->Read(buffer, &count) && count > 0;) {
      const std::string_view bytes(buffer.data(), count);
      SignalLogInput(bytes);
      engine_->HandleInput(bytes);
      // Otherwise a flood would pile up in the tasks' queues for as long as it lasts.
      GetRunner()->RunTasks();
    }
  }
  // The end came while reading, when this step could not finish.
  if (closed_reported_) Wake();
}

void XmppClient::OnDisconnected() {
  for (auto next = tasks_.begin(); next != tasks_.end();) {
    const int id = next->first;
    next->second->OnDisconnect();
    next = tasks_.upper_bound(id);
  }
}

void XmppClient::OnStateChange(EngineState state) {
  if (state == EngineState::kClosed) {
    ReportClosed();
  } else {
    SignalStateChange(state);
  }
  Wake();
}

void XmppClient::WriteOutput(std::string_view bytes) {
  // First, so that a listener who disconnects cannot get the stream's end in ahead of these bytes.
  socket_->Write(bytes);
  if (SignalLogOutput.connected()) SignalLogOutput(WithoutCredentials(bytes));
}

void XmppClient::StartTls(const std::string& domain) {
  // The engine would go on to send the password, believing the stream encrypted.
  if (socket_->StartTls(domain)) return;
  pre_engine_error_ = EngineError::kTls;
  engine_->Disconnect();
}

void XmppClient::CloseConnection() { socket_->Close(); }

}  // namespace xmpp
