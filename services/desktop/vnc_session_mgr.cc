#include "services/desktop/vnc_session_mgr.h"

#include "base/text/ascii.h"
#include "base/text/fixed_text.h"
#include "base/thread/immortal.h"
#include "services/desktop/pipe_client.h"
#include "session/p2p_trans.h"
#include "xmpp/jid.h"

namespace services {

using base::TextOrEmpty;
using p2p::P2pTrans;

namespace {

// A peer takes a session only from its initiator, so the own account is named as the server bound
// it, in whatever form the host gave it. Servers write a node in lower case.
xmpp::Jid SessionJid(const std::string& given, const xmpp::Jid& bound) {
  const xmpp::Jid jid(given);
  const bool own_account = bound.IsValid() && jid.Domain() == bound.Domain() &&
                           base::EqualsIgnoreCase(jid.Node(), bound.Node());
  return own_account ? bound : jid;
}

}  // namespace

VNCSessionMgr& VNCSessionMgr::Instance() {
  static base::Immortal<VNCSessionMgr> instance;
  return *instance;
}

VNCSessionMgr::VNCSessionMgr() = default;

VNCSessionMgr::~VNCSessionMgr() { UnInit(); }

int VNCSessionMgr::Init(const std::string& local_jid) {
  const bool logged_in = P2pTrans::Invoke([&](P2pTrans& front_end) {
    if (client_) return;
    client_ = std::make_unique<PipeClient>(SessionJid(local_jid, front_end.own_jid()),
                                           front_end.session_manager());
    client_->SignalEvent.Connect(this, &VNCSessionMgr::FanOut);
    front_end.session_manager()->Destroyed.Connect(this, &VNCSessionMgr::Shut);
  });
  return logged_in ? kDone : kRefused;
}

void VNCSessionMgr::UnInit() {
  Run([this](PipeClient&) { Shut(); });
}

int VNCSessionMgr::Request(const std::string& peer, VNCSessionKey& key, const char* description) {
  return Ask([&](PipeClient& client) {
    const auto id = client.Request(peer, std::string(TextOrEmpty(description)));
    if (id) key = ToKey(*id);
    return id.has_value();
  });
}

int VNCSessionMgr::Accept(const std::string& /*peer*/, const VNCSessionKey& key, const char* text) {
  return Ask([&](PipeClient& client) {
    return client.Accept(ToSessionID(key), std::string(TextOrEmpty(text)));
  });
}

void VNCSessionMgr::Cancel(const VNCSessionKey& key, int32_t error_code, const char* reason,
                           const char* extend, int32_t mode) {
  Run([&](PipeClient& client) {
    client.Cancel(ToSessionID(key), mode == VNCCancelMode::kTerminate,
                  {error_code, TextOrEmpty(reason), TextOrEmpty(extend)});
  });
}

void VNCSessionMgr::AddSink(IVNCSessionEvent* sink) {
  Run([&](PipeClient&) { sinks_.Add(sink); });
}

void VNCSessionMgr::RemoveSink(IVNCSessionEvent* sink) {
  Run([&](PipeClient&) { sinks_.Remove(sink); });
}

int VNCSessionMgr::SendInfo(const VNCSessionKey& key, const char* text) {
  return Ask(
      [&](PipeClient& client) { return client.SendInfo(ToSessionID(key), TextOrEmpty(text)); });
}

void VNCSessionMgr::DemandTransfer(const VNCSessionKey& key, int32_t mode) {
  Run([&](PipeClient& client) { client.DemandTransfer(ToSessionID(key), mode); });
}

void VNCSessionMgr::KeepLocal(const VNCSessionKey& key) {
  Run([&](PipeClient& client) { client.KeepLocal(ToSessionID(key)); });
}

bool VNCSessionMgr::Run(const std::function<void(PipeClient&)>& work) {
  bool initialized = false;
  P2pTrans::Invoke([&](P2pTrans&) {
    initialized = client_ != nullptr;
    if (initialized) work(*client_);
  });
  return initialized;
}

int VNCSessionMgr::Ask(const std::function<bool(PipeClient&)>& work) {
  bool done = false;
  Run([&](PipeClient& client) { done = work(client); });
  return done ? kDone : kRefused;
}

void VNCSessionMgr::Shut() {
  DisconnectAll();
  sinks_.Clear();
  client_.reset();
}

void VNCSessionMgr::FanOut(const VNCSessionKey& key, int code, void* data) {
  sinks_.Offer([&](IVNCSessionEvent& sink) { return sink.OnEvent(&key, code, data) == kTaken; });
  // Nobody would answer it, and it would keep its place among those that wait for an answer.
  const bool unseen = code == VNCSessionEvent::kRequest && !static_cast<VNCEventData*>(data)->shown;
  if (unseen && client_) client_->Cancel(ToSessionID(key), /*terminate=*/false, {});
}

}  // namespace services
