#include "services/session_core.h"

#include <utility>

#include "session/p2p_trans.h"
#include "session/session_tasks.h"
#include "xmpp/xmpp_client.h"

namespace services {
namespace {

// The tasks end with the client or with the session manager, whichever goes first.
void StartSessionTasks(xmpp::XmppClient* client, p2p::P2pTrans* front_end) {
  p2p::SessionManager* const manager = front_end->session_manager();
  base::Task::Launch(std::make_unique<p2p::SessionManagerTask>(client, manager))
      ->EnableOutgoingMessages();

  auto* const relay_info = base::Task::Launch(std::make_unique<p2p::RelayInfoTask>(client));
  relay_info->RelayInfoReceived.Connect(front_end, &p2p::P2pTrans::SetRelayInfo);
  manager->Destroyed.Connect(relay_info, [relay_info] { relay_info->Abort(); });
}

}  // namespace

CJSessionCore::CJSessionCore(IJNetWork* network, base::Thread* thread,
                             IMultiMediaManage* multimedia)
    : thread_(thread),
      media_(thread, multimedia, &observers_),
      files_(thread, &observers_),
      router_(network) {}

void CJSessionCore::Start(xmpp::XmppClient* client) {
  if (std::exchange(started_, true)) return;
  observers_.set_own_jid(client->FullJid().Str());
  if (p2p::P2pTrans* front_end = p2p::P2pTrans::Current()) {
    front_end->set_own_jid(client->FullJid());
    StartSessionTasks(client, front_end);
    files_.StartEngine(client->FullJid());
  }
  media_.StartManager(client->FullJid().Str());
  router_.SetSinks(&files_, &media_);
}

void CJSessionCore::Stop() {
  if (!std::exchange(started_, false)) return;
  router_.SetSinks(nullptr, nullptr);
  // While the observers can still hear how their transfers end.
  files_.StopEngine();
  media_.StopManager();
  observers_.NotifyOuterSessionSubject(JSessionEvent::kStopped, nullptr);
  observers_.Clear();
}

bool CJSessionCore::AttachObserver(ISessionObjObserver* observer) {
  thread_->Invoke([&] {
    if (!observer || observers_.Contains(observer)) return;
    observers_.Add(observer);
    const std::pair<int, void*> interfaces[] = {
        {JSessionEvent::kFileTransfer, static_cast<IJFileTransfer*>(&files_)},
        {JSessionEvent::kMediaManage, static_cast<IJMediaManage*>(&media_)},
    };
    for (const auto& [code, data] : interfaces) {
      if (observers_.Contains(observer)) SessionObservers::Tell(*observer, code, data);
    }
  });
  return true;
}

bool CJSessionCore::DetachObserver(ISessionObjObserver* observer) {
  return thread_->InvokeOr(false, [&] { return observers_.Remove(observer); });
}

}  // namespace services
