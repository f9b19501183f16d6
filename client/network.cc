#include "client/network.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "base/net/ssl_adapter.h"
#include "base/text/random.h"
#include "base/thread/clock.h"
#include "base/thread/native_thread.h"
#include "base/thread/thread_manager.h"
#include "client/attributes.h"
#include "client/commands.h"
#include "client/connection_failure.h"
#include "client/disco_info.h"
#include "client/incoming.h"
#include "client/login_settings.h"
#include "client/msg_notifier.h"
#include "client/network_log.h"
#include "client/packet_data.h"
#include "client/presence_codes.h"
#include "client/tasks/listen_task.h"
#include "services/query/query_hub.h"
#include "services/session_core.h"
#include "session/p2p_trans.h"
#include "vorkatel/commands.h"
#include "vorkatel/events.h"
#include "vorkatel/presence_data.h"

namespace client {
namespace {

constexpr char kCapabilityVersion[] = "1.0.0.66";
constexpr int kDurationCode = 1;
constexpr int kOwnStatusCode = 1;
// The thread may be stuck in a receiver that waits for the thread which is ending the process.
constexpr std::chrono::seconds kAbandonPatience(2);

thread_local CJNetWork* t_current = nullptr;

// kLoggingIn to kOnline: a connection is wanted, and no log-out has begun.
bool IsConnecting(int state) {
  return state == JState::kLoggingIn || state == JState::kLoggedIn || state == JState::kOnline;
}

}  // namespace

CJNetWork::CJNetWork()
    : session_core_(std::make_unique<services::CJSessionCore>(this, &thread_)),
      notifier_(std::make_unique<CJMsgNotifier>(this)) {
  session_core_->SignalLog().Connect(this, [this](std::string_view line) {
    if (log_) log_->Line("%.*s", static_cast<int>(line.size()), line.data());
  });
  AddPlugin(notifier_.get());
  thread_.SignalStateChange.Connect(this, &CJNetWork::OnStateChange);
  thread_.SignalCloseEvent.Connect(this, &CJNetWork::OnSocketClosed);
  base::InitializeSSL();
  thread_.Start();
  thread_.Invoke([this] {
    base::SetThreadName("xmpp");
    t_current = this;
  });
}

CJNetWork::~CJNetWork() {
  {
    const std::lock_guard lock(mutex_);
    retired_ = true;
  }
  Signout();
  // A stopping queue still serves what it holds. So this goes behind the disconnect, which the
  // log-out has posted by the time the outer function runs.
  thread_.Post(this, [this] {
    thread_.Post(this, [this] { TearDown(); });
    thread_.Stop();
  });
  thread_.Join();
}

void CJNetWork::TearDown() {
  event_sink_ = nullptr;
  log_.reset();
  plugins_.clear();
  notifier_.reset();
}

CJNetWork* CJNetWork::Current() { return t_current; }

// The future is ready once `work` has run or has been dropped.
template <typename Function>
std::future<void> CJNetWork::PostWork(Function work) {
  std::promise<void> done;
  std::future<void> future = done.get_future();
  thread_.Post(this, [work = std::move(work), done = std::move(done)]() mutable {
    work();
    done.set_value();
  });
  return future;
}

void CJNetWork::Abandon() {
  if (Current() == this) return;
  std::unique_lock lock(mutex_);
  retired_ = true;
  state_ = JState::kClosed;
  const std::future<void> silenced = PostWork([this] {
    event_sink_ = nullptr;
    log_.reset();
    services::QueryInfoHub::Instance().ClearNetwork(this);
    // Ending the sessions would be reported to the host.
    if (p2p::P2pTrans* front_end = p2p::P2pTrans::Current()) front_end->worker_thread()->Stop();
    thread_.Disconnect();
    thread_.Stop();
  });
  lock.unlock();
  if (silenced.wait_for(kAbandonPatience) == std::future_status::ready) thread_.Join();
}

// The host's operations.

bool CJNetWork::GetJid(std::string& jid) {
  const std::lock_guard lock(mutex_);
  if (bound_jid_) jid = *bound_jid_;
  return bound_jid_.has_value();
}

void CJNetWork::SetEventSink(IJNetWorkEvent* sink) {
  thread_.Invoke([&] { event_sink_ = sink; });
}

void CJNetWork::SetLogSink(IJNetWorkLogSink* sink) {
  thread_.Invoke([&] { log_ = sink ? std::make_unique<CJNetworkLog>(sink) : nullptr; });
}

int CJNetWork::Start() {
  if (thread_.IsStopping()) return -1;
  // An XMPP thread must stay its own current thread, or its sockets would be made on another.
  if (!Current()) base::ThreadManager::SetCurrent(&thread_);
  return 0;
}

int CJNetWork::Login(const std::string& jid, const std::string& password,
                     const std::string& resource, int show, int flags) {
  const auto refusal = [this]() -> std::optional<int> {
    if (IsConnecting(state_)) return 0;
    if (state_ == JState::kLoggingOut || stream_opened_ || retired_) return -1;
    return std::nullopt;
  };

  std::unique_lock lock(mutex_);
  if (const std::optional<int> result = refusal()) return *result;
  const tagJNetSettings block = settings_;
  // Resolving the server's name can take long.
  lock.unlock();
  const xmpp::XmppClientSettings settings =
      MakeLoginSettings(block, jid, password, resource, flags);
  if (Start() != 0) return -1;

  lock.lock();
  if (const std::optional<int> result = refusal()) return *result;
  show_code_ = show;
  quick_online_ = (flags & JLoginFlag::kQuickOnline) != 0;
  state_ = JState::kLoggingIn;
  thread_.Login(settings);
  return 0;
}

int CJNetWork::Signout() {
  std::unique_lock lock(mutex_);
  const int state = state_;
  if (IsConnecting(state)) state_ = JState::kLoggingOut;
  stream_opened_ = false;
  // Posted even from the XMPP thread, where what is to be stopped may be on the stack.
  const std::future<void> stopped = PostWork([this, state] { StopServices(state); });
  thread_.Post(this, kDisconnect);
  lock.unlock();
  // Two XMPP threads that log each other out must not wait for each other.
  if (!Current()) stopped.wait();
  return 0;
}

int CJNetWork::ExecuteCommand(int command, int parameter, CProtocolInfo* data,
                              int timeout_seconds) {
  const RefPtr<CProtocolInfo> consumed = TakeHandedReference(command, data);
  const bool inside_callback = Current() != nullptr;
  return thread_.InvokeOr(-1, [&] {
    if (!IsLoggedIn()) return -1;
    const int result = RunCommand(*this, {command, parameter, data, timeout_seconds});
    // Before the host goes on, to its next command or to change what this one refers to.
    if (!inside_callback) thread_.pump()->RunTasks();
    return result;
  });
}

int CJNetWork::PostCommand(int command, int parameter, CProtocolInfo* data, int timeout_seconds) {
  const RefPtr<CProtocolInfo> consumed = TakeHandedReference(command, data);
  const std::lock_guard lock(mutex_);
  if (!IsLoggedIn()) return -1;
  const Command queued{command, parameter, data, timeout_seconds};
  thread_.Post(this, kRunCommand, std::make_unique<CPacketData>(queued));
  return 0;
}

void CJNetWork::SetNetSettings(const tagJNetSettings* settings) {
  if (!settings) return;
  // Looked up here, as the server's name is in Login, since the XMPP thread must not wait for a
  // name server.
  std::optional<base::ProxyInfo> proxy;
  if (settings->connectionType == tagJNetSettings::kThroughProxy) proxy = MakeProxyInfo(*settings);
  {
    const std::lock_guard lock(mutex_);
    settings_ = *settings;
    proxy_ = std::move(proxy);
  }
  thread_.Invoke([this] { ShareProxy(); });
}

void CJNetWork::SetServerList(const std::vector<std::string>& servers) {
  thread_.Invoke([&] {
    relay_servers_ = servers;
    ShareServerList();
  });
}

void CJNetWork::SetAttribute(const char* key, const char* value) {
  if (key && value) AddAttribute(key, value);
}

ISessionObjServer* CJNetWork::GetSessionObjServer() { return session_core_.get(); }

ISession* CJNetWork::GetSession() { return session_core_->router(); }

IJMsgNotifier* CJNetWork::GetMsgNotifier() { return notifier_.get(); }

// What the commands, the handlers and the plug-ins use.

bool CJNetWork::IsLoggedIn() const {
  const int state = state_;
  return state == JState::kLoggedIn || state == JState::kOnline;
}

xmpp::XmppClient* CJNetWork::client() {
  xmpp::XmppClient* const client = thread_.client();
  return client && client->GetState() == xmpp::XmppEngine::State::kOpen ? client : nullptr;
}

xmpp::Status CJNetWork::OwnStatus() {
  return {
      .jid = client() ? client()->FullJid() : xmpp::JID_EMPTY,
      .show = ShowFromCode(show_code_),
      .available = true,
      .flags = {false, true, false, true, false},
      .version = kCapabilityVersion,
  };
}

void CJNetWork::AddPlugin(CJPlugin* plugin) {
  if (std::count(plugins_.begin(), plugins_.end(), plugin) == 0) plugins_.push_back(plugin);
}

void CJNetWork::RemovePlugin(CJPlugin* plugin) { std::erase(plugins_, plugin); }

bool CJNetWork::OfferToPlugins(const xmpp::Status& status) {
  return std::any_of(plugins_.begin(), plugins_.end(), [&](CJPlugin* plugin) {
    return plugin->OnPresence(status) == CJPlugin::kTaken;
  });
}

int CJNetWork::Report(int event, int code, void* data) {
  if (event == JEvent::kState && code == JState::kOnline) {
    for (CJPlugin* plugin : plugins_) plugin->Start();
  }
  if (!event_sink_) return -1;
  event_sink_->OnEvent(event, code, data);
  return 0;
}

int CJNetWork::ReportFailure(int failure, int code, void* data) {
  if (!event_sink_) return -1;
  event_sink_->OnFailure(failure, code, data);
  return 0;
}

void CJNetWork::OnMessage(base::Message& message) {
  switch (message.id) {
    case kRunCommand:
      // Not by the state: what was accepted before a log-out still goes out.
      RunCommand(*this, static_cast<CPacketData*>(message.data)->command());
      // A command that writes to the stream by itself must not overtake this one's task.
      thread_.pump()->RunTasks();
      break;
    case kServiceDiscovered:
      if (IsLoggedIn()) notifier_->OnDiscoveryResult(*static_cast<DiscoInfoResult*>(message.data));
      break;
    case kDisconnect:
      if (state_ == JState::kLoggingOut) thread_.Disconnect();
      break;
    default:
      break;
  }
}

// The life of a connection, on the XMPP thread. The header tables its states, and what runs with
// it.

bool CJNetWork::ChangeState(std::initializer_list<int> from, int to) {
  const std::lock_guard lock(mutex_);
  if (std::find(from.begin(), from.end(), state_.load()) == from.end()) return false;
  state_ = to;
  return true;
}

void CJNetWork::SetBoundJid(std::optional<std::string> jid) {
  const std::lock_guard lock(mutex_);
  bound_jid_ = std::move(jid);
}

void CJNetWork::OnStateChange(xmpp::XmppEngine::State state) {
  switch (state) {
    case xmpp::XmppEngine::State::kStart:
      return OnConnectionStarted();
    case xmpp::XmppEngine::State::kOpening:
      login_tick_ = base::Time();
      return;
    case xmpp::XmppEngine::State::kOpen:
      return OnStreamOpened();
    case xmpp::XmppEngine::State::kClosed:
      return OnStreamClosed();
    case xmpp::XmppEngine::State::kNone:
      return;
  }
}

void CJNetWork::OnConnectionStarted() {
  SetBoundJid("");
  // The previous connection may have ended in the middle of anything.
  trace_ = {};
  sent_presences_.Clear();
  thread_.client()->SignalLogInput.Connect(
      this, [this](std::string_view bytes) { trace_.Received(log_.get(), bytes); });
  thread_.client()->SignalLogOutput.Connect(
      this, [this](std::string_view bytes) { trace_.Sent(log_.get(), bytes); });
}

void CJNetWork::OnStreamOpened() {
  const std::string jid = thread_.client()->FullJid().Str();
  SetBoundJid(jid);
  // After a log-out, or Abandon, the stream only waits for its end.
  if (state_ != JState::kLoggingIn) return;
  base::InitRandom(jid);

  if (!quick_online_) {
    // Entered only after its event, as the interface says; a log-out from inside the event wins.
    Report(JEvent::kState, JState::kLoggedIn, static_cast<IJNetWork*>(this));
    if (!ChangeState({JState::kLoggingIn}, JState::kLoggedIn)) return;
    PostCommand(JCommand::kVCard, 0, nullptr, kOwnTimeoutSeconds);
    PostCommand(JCommand::kRoster, 0, nullptr, kOwnTimeoutSeconds);
  }
  if (!NoteStreamOpened()) return;
  StartServices();
  if (quick_online_) GoOnline(JState::kLoggingIn);
}

bool CJNetWork::NoteStreamOpened() {
  const std::lock_guard lock(mutex_);
  stream_opened_ = IsConnecting(state_);
  return stream_opened_;
}

void CJNetWork::StartServices() {
  p2p::P2pTrans::Create(&thread_, /*statistics=*/nullptr);
  ShareServerList();
  ShareProxy();
  session_core_->Start(thread_.client());
  services::QueryInfoHub::Instance().SetNetwork(this, thread_.client());

  auto listener = std::make_unique<CJListentask>(thread_.client());
  HandleTraffic(*this, *listener);
  listener_ = base::Task::Launch(std::move(listener));
  for (CJPlugin* plugin : plugins_) plugin->OnOnline();
}

// The process has one front end. Where another network object has made it, it is not ours to set.

void CJNetWork::ShareServerList() {
  if (p2p::P2pTrans* front_end = p2p::P2pTrans::Current()) front_end->SetServerList(relay_servers_);
}

void CJNetWork::ShareProxy() {
  std::unique_lock lock(mutex_);
  const std::optional<base::ProxyInfo> proxy = proxy_;
  lock.unlock();
  p2p::P2pTrans* const front_end = p2p::P2pTrans::Current();
  if (front_end && proxy) front_end->port_allocator()->SetProxy(/*user_agent=*/"", *proxy);
}

void CJNetWork::ReleaseFrontEnd() {
  if (p2p::P2pTrans::Current()) p2p::P2pTrans::Destroy();
}

void CJNetWork::CompleteLogin() {
  if (state_ != JState::kLoggedIn) return;
  const uint32_t duration_ms = base::Time() - login_tick_;
  Report(JEvent::kLoginDuration, kDurationCode, reinterpret_cast<void*>(uintptr_t{duration_ms}));
  if (!GoOnline(JState::kLoggedIn)) return;

  const auto status = MakeRef<CStatusOperator>();
  GetJid(status->m_jid);
  status->m_show = show_code_;
  Report(JEvent::kPresence, kOwnStatusCode, status.get());
}

bool CJNetWork::GoOnline(int from) {
  if (!ChangeState({from}, JState::kOnline)) return false;
  PostCommand(JCommand::kSetStatus, 0, nullptr, kOwnTimeoutSeconds);
  Report(JEvent::kState, JState::kOnline, static_cast<IJNetWork*>(this));
  return true;
}

void CJNetWork::StopServices(int state_at_logout) {
  login_tick_ = 0;
  services::QueryInfoHub::Instance().ClearNetwork(this);
  if (state_at_logout != JState::kClosed && state_at_logout != JState::kLoggingIn) {
    for (CJPlugin* plugin : plugins_) plugin->Stop();
  }
  session_core_->Stop();
  ReleaseFrontEnd();
  // The sessions' farewells go out before the stream closes.
  thread_.pump()->RunTasks();
}

// A session cannot be ended by agreement without the server, so none is left waiting for that.
void CJNetWork::OnConnectionLost() {
  services::QueryInfoHub::Instance().ClearNetwork(this);
  // Posted, since a session may be on the stack.
  thread_.Post(this, [this] {
    session_core_->StopTransfers();
    ReleaseFrontEnd();
  });
}

void CJNetWork::OnStreamClosed() {
  // Without a client this is the echo of a second log-out, not the end of a connection.
  const xmpp::XmppClient* const client = thread_.client();
  if (!client) return;
  if (listener_) std::exchange(listener_, nullptr)->Abort();
  OnConnectionLost();

  const xmpp::XmppEngine::Error error = client->GetError();
  if (error != xmpp::XmppEngine::Error::kNone) {
    ReportConnectionFailure(FailureOfEngine(error, client->GetStreamError()));
  }
  using S = JState;
  if (ChangeState({S::kLoggingIn, S::kLoggedIn, S::kOnline, S::kLoggingOut}, S::kClosed)) {
    Report(JEvent::kState, JState::kClosed, static_cast<IJNetWork*>(this));
  }
  SetBoundJid(std::nullopt);
}

void CJNetWork::OnSocketClosed(int error) {
  OnConnectionLost();
  ReportConnectionFailure(FailureOfSocket(error));
  // The engine has not heard of it, so a log-in that was under way would wait for ever, or, once
  // the roster had timed out, go online on a dead connection. Ended, it closes as an unknown name
  // does, and the host may try again.
  if (state_ == JState::kLoggingIn || state_ == JState::kLoggedIn) thread_.Disconnect();
}

void CJNetWork::ReportConnectionFailure(const ConnectionFailure& failure) {
  if (!IsConnecting(state_)) return;
  ReportFailure(failure.failure, failure.code);
  GetSession()->GetResult(failure.code);
}

}  // namespace client
