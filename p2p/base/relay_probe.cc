/*
 * Times TCP connects to several relay servers in parallel and picks the quickest. The base class
 * runs a thread that obeys one shared request, guarded by a mutex, and checks it in KeepRunning.
 * Each probe reads a configuration text, connects, and leaves its state and time in atomics. The
 * coordinator starts the probes, looks at those atomics once a second, and settles on an index or
 * gives up. On each thread the started callback comes before Run and the ended callback after it.
 */
#include "p2p/base/relay_probe.h"

#include <algorithm>
#include <chrono>

#include "base/net/async_socket.h"
#include "base/net/physical_socket_server.h"
#include "base/text/number.h"
#include "base/text/random.h"
#include "base/thread/clock.h"
#include "p2p/base/port_proxy_settings.h"
#include "p2p/base/relay_config.h"

namespace p2p {
namespace {

using Probes = std::vector<std::unique_ptr<CWQSocketPingObject>>;
using State = CWQSocketPingObject::State;

constexpr int kLogLevel = 10;
constexpr int kSocketPollMs = 10;
constexpr int kConnectTimeoutMs = 3000;
constexpr size_t kGreetingSize = 512;

constexpr int kVisitDelayMs = 1000;
constexpr int kProbeTimeoutMs = 30'000;

// A time of 0 is below what the clock can tell, so any real measurement beats it.
uint32_t RankedTime(const CWQSocketPingObject& probe) {
  return probe.connect_time_ms() == 0 ? UINT32_MAX : probe.connect_time_ms();
}

int FindQuickest(const Probes& probes) {
  int best = CWQSocketPing::kNoIndex;
  for (int i = 0; i < static_cast<int>(probes.size()); ++i) {
    if (probes[i]->state() != State::kConnected) continue;
    // The comparison is strict, so the earlier text wins a tie. Times of 0, 40 and 25 give index
    // 2.
    if (best == CWQSocketPing::kNoIndex || RankedTime(*probes[i]) < RankedTime(*probes[best])) {
      best = i;
    }
  }
  return best;
}

bool AnyRunning(const Probes& probes) {
  return std::any_of(probes.begin(), probes.end(),
                     [](const auto& probe) { return probe->state() == State::kRunning; });
}

}  // namespace

void CWQSocketPingThread::Create() {
  if (thread_.joinable()) return;
  // Clears a kEnd left by an earlier Stop, which would tell the new thread to end.
  Ask(Request::kNone);
  thread_ = std::thread([this] { Main(); });
}

void CWQSocketPingThread::Resume() { Ask(Request::kRun); }

void CWQSocketPingThread::Start(bool use_proxy, const base::ProxyInfo& proxy) {
  // The thread reads the proxy settings without the lock, so they are set only before Resume lets
  // it run.
  if (IsRunning()) return Resume();
  use_proxy_ = use_proxy;
  proxy_ = proxy;
  Create();
  Resume();
}

void CWQSocketPingThread::Suspend() {
  if (IsRunning()) Ask(Request::kSuspend);
}

// Has to run while the subclass is still whole, because the thread calls its virtual methods. The
// lock is free during the join, since the thread needs it to see the request.
void CWQSocketPingThread::Stop() {
  Ask(Request::kEnd);
  if (thread_.joinable()) thread_.join();
}

bool CWQSocketPingThread::IsRunning() const {
  const std::lock_guard lock(mutex_);
  // In this order, because Stop joins the thread without the lock.
  return (request_ == Request::kRun || request_ == Request::kSuspend) && thread_.joinable();
}

void CWQSocketPingThread::Ask(Request request) {
  const std::lock_guard lock(mutex_);
  request_ = request;
  request_changed_.notify_all();
}

bool CWQSocketPingThread::KeepRunning(int wait_ms) {
  std::unique_lock lock(mutex_);
  // Only kEnd cuts this wait short; a suspension is left to the second wait. With 1000 ms, a pause
  // from 400 to 700 changes nothing, while one from 400 to 5000 delays the return to 5000.
  request_changed_.wait_for(lock, std::chrono::milliseconds(wait_ms),
                            [this] { return request_ == Request::kEnd; });
  request_changed_.wait(lock,
                        [this] { return request_ == Request::kRun || request_ == Request::kEnd; });
  return request_ == Request::kRun;
}

void CWQSocketPingThread::Main() {
  // Blocks until Resume or Stop. The result is ignored, so both callbacks come even if the thread
  // is ended before it was resumed.
  KeepRunning();
  NotifyStarted();
  Run();
  NotifyEnded();
}

void CWQSocketPingThread::NotifyStarted() {
  if (callback_) callback_->OnStarted(this, 0);
}

void CWQSocketPingThread::NotifyEnded() {
  if (callback_) callback_->OnEnded(this, nullptr);
}

void CWQSocketPingObject::Start(bool use_proxy, const base::ProxyInfo& proxy) {
  // Set before the thread is started, because the coordinator would take the initial kFailed for a
  // finished probe.
  if (!IsRunning()) state_ = State::kRunning;
  CWQSocketPingThread::Start(use_proxy, proxy);
}

int CWQSocketPingObject::Run() {
  state_ = State::kRunning;
  const RelayConfig config(text_);
  if (callback_ && !config.empty()) callback_->OnLog(kLogLevel, config.ToLogText().c_str());

  const std::string host = config.Get(RelayConfig::kRelayHost);
  std::string port = config.Get(RelayConfig::kRelayTcpPort);
  if (port.empty()) port = config.Get(RelayConfig::kRelaySslTcpPort);
  const uint32_t ip = base::SocketAddress::StringToIP(host);
  if (ip == 0 || port.empty()) {
    state_ = State::kFailed;
    return -1;
  }
  // Reach stores the connect time before this, so whoever sees kConnected reads the final time.
  state_ = Reach({ip, base::ParseLeadingNumber(port)}) ? State::kConnected : State::kFailed;
  return 0;
}

bool CWQSocketPingObject::Reach(const base::SocketAddress& server) {
  base::PhysicalSocketServer sockets;
  const PortProxySettings route = {.proxy = use_proxy_ ? proxy_ : base::ProxyInfo()};
  const std::unique_ptr<base::AsyncSocket> socket = route.CreateStreamSocket(&sockets);
  if (!socket || !KeepRunning()) return false;

  const uint32_t start = base::Time();
  State outcome = State::kRunning;
  // Declared after all that the handlers capture, so it is destroyed before them.
  base::HasSlots slots;
  socket->SignalConnectEvent.Connect(&slots, [&](base::AsyncSocket*) {
    const char greeting[kGreetingSize] = {};
    // The connect counts only if the greeting can be sent too. No reply is awaited.
    outcome = socket->Send(greeting, sizeof(greeting)) < 0 ? State::kFailed : State::kConnected;
    connect_time_ms_ = base::Time() - start;
  });
  socket->SignalCloseEvent.Connect(&slots, [&](base::AsyncSocket*, int) {
    if (outcome == State::kRunning) outcome = State::kFailed;
  });

  // A negative result with a blocking socket means that the connect is still under way.
  if (socket->Connect(server) < 0 && !socket->IsBlocking()) return false;
  // Time spent suspended counts as well, so a pause of 4 seconds uses up the 3000 ms.
  while (outcome == State::kRunning && KeepRunning() &&
         base::TimeDiff(base::Time(), start) <= kConnectTimeoutMs) {
    if (!sockets.Wait(kSocketPollMs, /*process_io=*/true)) break;
  }
  return outcome == State::kConnected;
}

void CWQSocketPingObject::NotifyEnded() {
  if (callback_) callback_->OnEnded(state_ == State::kConnected ? nullptr : this, text_.c_str());
}

int CWQSocketPing::Run() {
  best_index_ = kNoIndex;
  // Leaving Run destroys the probes, which stops and joins each of them. Their last callbacks
  // therefore come before this thread's own.
  Probes probes;
  for (const std::string& text : texts_) {
    probes.push_back(std::make_unique<CWQSocketPingObject>(text));
    probes.back()->SetCallback(callback_);
    probes.back()->Start(use_proxy_, proxy_);
  }

  const uint32_t start = base::Time();
  // The wait comes before the first look, so probes get a second to compete: if one connects in
  // 300 ms and another in 80, both are in and the second wins.
  while (KeepRunning(kVisitDelayMs)) {
    // Asked first, so that a probe that connects between the two looks is not missed.
    const bool waiting = AnyRunning(probes);
    best_index_ = FindQuickest(probes);
    if (best_index_ != kNoIndex || !waiting) break;
    if (base::TimeDiff(base::Time(), start) > kProbeTimeoutMs) break;
  }
  return 0;
}

void CWQSocketPing::NotifyEnded() {
  if (!callback_) return;
  // A null text means either a winner, which best_index tells, or an empty list, for which the
  // modulo would divide by zero.
  const bool guess = best_index_ == kNoIndex && !texts_.empty();
  callback_->OnEnded(this,
                     guess ? texts_[base::CreateRandomId() % texts_.size()].c_str() : nullptr);
}

}  // namespace p2p
