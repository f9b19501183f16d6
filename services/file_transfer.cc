#include "services/file_transfer.h"

#include <utility>

#include "base/text/fixed_text.h"

namespace services {
namespace {

std::string Text(const char* text) { return std::string(base::TextOrEmpty(text)); }

}  // namespace

CInternalFileTransfer::CInternalFileTransfer(base::Thread* thread,
                                             SessionObservers* session_observers)
    : thread_(thread), bridge_(session_observers) {}

CInternalFileTransfer::~CInternalFileTransfer() { StopEngine(); }

void CInternalFileTransfer::StartEngine(const xmpp::Jid& own_jid) {
  if (p2p::FileTrans::Existing()) return;
  engine_ = p2p::FileTrans::Instance();
  bridge_.Follow(engine_);
  engine_->Startup(own_jid);
}

void CInternalFileTransfer::StopEngine() {
  if (!engine_) return;
  // An observer that calls back now is refused.
  std::exchange(engine_, nullptr)->Shutdown();
  p2p::FileTrans::Destroy();
}

bool CInternalFileTransfer::AttachObserver(IJFileTransferObserver* observer) {
  thread_->Invoke([&] { bridge_.observers().Add(observer); });
  return true;
}

bool CInternalFileTransfer::DetachObserver(IJFileTransferObserver* observer) {
  thread_->Invoke([&] { bridge_.observers().Remove(observer); });
  return true;
}

bool CInternalFileTransfer::Send(const char* peer, const JFileRequest* request, CJSessionId* key,
                                 const char* note) {
  if (!request || !key) return false;
  return thread_->InvokeOr(false, [&] {
    if (!engine_) return false;
    const auto id = engine_->AddShare(xmpp::Jid(Text(peer)), request->localPath, Text(note));
    if (id) *key = CJSessionId(id->id, id->initiator);
    return id.has_value();
  });
}

template <typename Call>
bool CInternalFileTransfer::WithEngine(const CJSessionId* key, Call call) {
  return key && thread_->InvokeOr(false, [&] {
    if (engine_) call(p2p::SessionID{key->m_id, key->m_initiator});
    return engine_ != nullptr;
  });
}

bool CInternalFileTransfer::Accept(const CJSessionId* key, const JFileRequest* request,
                                   const char* note) {
  return request && WithEngine(key, [&](const p2p::SessionID& id) {
           engine_->Accept(id, request->savePath, request->itemPath, Text(note));
         });
}

bool CInternalFileTransfer::Decline(const CJSessionId* key, const char* note) {
  WithEngine(key, [&](const p2p::SessionID& id) { engine_->Decline(id, Text(note)); });
  return true;
}

bool CInternalFileTransfer::Cancel(const CJSessionId* key, int code, const char* reason,
                                   const char* /*unused*/) {
  WithEngine(key, [&](const p2p::SessionID& id) { engine_->Cancel(id, Text(reason), code); });
  return true;
}

void CInternalFileTransfer::Stop(const CJSessionId* key, const char* note) {
  if (note) {
    Cancel(key, 0, note, nullptr);
  } else {
    WithEngine(key, [&](const p2p::SessionID& id) { engine_->Stop(id); });
  }
}

}  // namespace services
