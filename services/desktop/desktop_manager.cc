#include "services/desktop/desktop_manager.h"

#include <algorithm>
#include <utility>

#include "services/desktop/rdc_messages.h"
#include "session/p2p_trans.h"

namespace services {
namespace {

using p2p::P2pTrans;

struct EventCodes {
  int session;
  int host;
};

constexpr EventCodes kEventCodes[] = {
    {VNCSessionEvent::kReserved, VNCHostEvent::kReserved},
    {VNCSessionEvent::kPipeEnded, VNCHostEvent::kEnded},
    {VNCSessionEvent::kRequest, VNCHostEvent::kRequest},
    {VNCSessionEvent::kAccepted, VNCHostEvent::kAccepted},
    {VNCSessionEvent::kRejected, VNCHostEvent::kRejected},
    {VNCSessionEvent::kTerminated, VNCHostEvent::kCancelled},
    {VNCSessionEvent::kInfo, VNCHostEvent::kInfo},
};

int ToHostEvent(int session_event) {
  for (const EventCodes& codes : kEventCodes) {
    if (codes.session == session_event) return codes.host;
  }
  return VNCHostEvent::kUnknown;
}

}  // namespace

// Takes no event, so that the other manager hears it too.
int DesktopManager::OnEvent(const VNCSessionKey* key, int code, void* data) {
  if (code == VNCSessionEvent::kPipeReady) {
    PipeHandle& handle = *static_cast<PipeHandle*>(data);
    // An entry may outlast its session, and a peer can use the key again to ask for the other side.
    const bool is_ours = handle.for_viewer == (role_ == kViewerRole);
    std::optional<Entry> entry = is_ours ? Find(*key) : std::nullopt;
    if (entry) OnPipeReady(*key, std::move(*entry), handle);
    return kNotTaken;
  }
  auto* const event = static_cast<VNCEventData*>(data);
  std::optional<std::string> text = event ? event->text : "";
  if (code == VNCSessionEvent::kRequest) {
    text = ReadRequest(*text, role_);
    if (event) event->shown = event->shown || text.has_value();
  }
  if (text) Report(*key, ToHostEvent(code), text->empty() ? nullptr : text->data());
  return kNotTaken;
}

int DesktopManager::Report(const VNCSessionKey& key, int event, void* data) {
  std::unique_lock lock(mutex_);
  IVNCManagerSink* const sink = state_.sink;
  lock.unlock();
  const VNCSessionKey copy = key;
  return sink ? sink->OnEvent(&copy, event, data) : 0;
}

void DesktopManager::DropLeftovers() {
  State leftovers;  // Outlives the lock.
  const std::lock_guard lock(mutex_);
  if (!state_.online) std::swap(state_, leftovers);
}

bool DesktopManager::Start(IVNCManagerSink* sink, const std::string& local_jid,
                           std::shared_ptr<VNCServerManage> server) {
  State state = {.initialized = true, .online = true, .sink = sink, .server = std::move(server)};
  return P2pTrans::Invoke([&](P2pTrans& front_end) {
    // Also when running, since the other manager's UnInit may have shut the sessions down.
    sessions().Init(local_jid);
    sessions().AddSink(this);
    DisconnectAll();
    front_end.session_manager()->Destroyed.Connect(static_cast<HasSlots*>(this),
                                                   [this] { OnLogOut(); });
    const std::lock_guard lock(mutex_);
    if (!state_.online) std::swap(state_, state);
  });
}

void DesktopManager::Stop() {
  State state;
  const bool logged_in = P2pTrans::Invoke([&](P2pTrans&) {
    state = TakeState();
    // The sessions of a later log-in are not ours to end.
    if (!state.online) return;
    DisconnectAll();
    sessions().RemoveSink(this);
    for (const auto& entry : state.entries) {
      sessions().Cancel(entry.first, 0, nullptr, role_.c_str(), VNCCancelMode::kTerminate);
    }
    sessions().UnInit();
  });
  // Without a front end there are no sessions left to end.
  if (!logged_in) state = TakeState();
}

DesktopManager::State DesktopManager::TakeState() {
  const std::lock_guard lock(mutex_);
  return std::exchange(state_, {});
}

void DesktopManager::OnLogOut() {
  const std::lock_guard lock(mutex_);
  state_.online = false;
}

bool DesktopManager::initialized() const {
  const std::lock_guard lock(mutex_);
  return state_.initialized;
}

bool DesktopManager::online() const {
  const std::lock_guard lock(mutex_);
  return state_.online;
}

std::shared_ptr<VNCServerManage> DesktopManager::server() const {
  const std::lock_guard lock(mutex_);
  return state_.online ? state_.server : nullptr;
}

// On the signaling thread, where the session raises its events, so none can come before its entry.
// An entry that this one replaces is let go of on the caller's thread, with `entry`.
int DesktopManager::Open(VNCSessionKey& key, Entry entry, Conflict conflict,
                         const std::function<int(VNCSessionKey& key)>& open) {
  int result = kRefused;
  P2pTrans::Invoke([&](P2pTrans&) {
    if (!MayOpen(key, entry, conflict)) return;
    result = open(key);
    if (result != kDone) return;
    const std::lock_guard lock(mutex_);
    std::swap(state_.entries[key], entry);
  });
  return result;
}

bool DesktopManager::MayOpen(const VNCSessionKey& key, const Entry& entry,
                             Conflict conflict) const {
  const auto conflicts = [&](const Entries::value_type& other) {
    switch (conflict) {
      case Conflict::kNone:
        return false;
      case Conflict::kSameSession:
        return other.first.id == key.id;
      case Conflict::kSamePeer:
        return other.second.peer == entry.peer;
    }
    return false;
  };
  const std::lock_guard lock(mutex_);
  return state_.online && std::none_of(state_.entries.begin(), state_.entries.end(), conflicts);
}

void DesktopManager::Close(const VNCSessionKey& key, int32_t error_code, const char* reason,
                           const char* extend, int32_t mode) {
  if (online()) {
    sessions().Cancel(key, error_code, reason, extend,
                      mode == VNCCancelMode::kReject ? mode : VNCCancelMode::kTerminate);
  }
  Entries::node_type entry;  // Outlives the lock.
  const std::lock_guard lock(mutex_);
  entry = state_.entries.extract(key);
}

std::optional<DesktopManager::Entry> DesktopManager::Find(const VNCSessionKey& key) const {
  const std::lock_guard lock(mutex_);
  const auto found = state_.entries.find(key);
  if (!state_.online || found == state_.entries.end()) return std::nullopt;
  return found->second;
}

bool DesktopManager::Update(const VNCSessionKey& key, const Entry& entry) {
  Entry replaced = entry;  // Outlives the lock.
  const std::lock_guard lock(mutex_);
  const auto found = state_.entries.find(key);
  if (found == state_.entries.end()) return false;
  std::swap(found->second, replaced);
  return true;
}

}  // namespace services
