#include "client/msg_notifier.h"

#include "client/constants.h"
#include "client/network.h"

namespace client {
namespace {

constexpr char kPublisher[] = "xnotify";
constexpr char kSystemNotifier[] = "sysnotify";

}  // namespace

CJMsgNotifier::~CJMsgNotifier() { Notify(JNotifierEvent::kDestroyed, 0, nullptr); }

void CJMsgNotifier::Attach(IJMsgObserver* observer) {
  owner()->thread().Invoke([&] { observers_.Add(observer); });
}

void CJMsgNotifier::Detach(IJMsgObserver* observer) {
  owner()->thread().Invoke([&] { observers_.Remove(observer); });
}

void CJMsgNotifier::Stop() {
  Notify(JNotifierEvent::kStopped, JState::kClosed, nullptr);
  CJPlugin::Stop();
}

int CJMsgNotifier::OnServiceDiscovered(const std::string& jid, const std::string& name,
                                       const std::string& type) {
  services_.try_emplace(jid, Service{name, type});
  return 0;
}

int CJMsgNotifier::GetServiceKind(const std::string& jid) {
  const auto found = services_.find(jid);
  if (found == services_.end()) return 0;
  if (found->second.type == kSystemNotifier) return kSystemNotifierKind;
  return found->second.type == kPublisher ? kPublisherKind : 0;
}

void CJMsgNotifier::OnDiscoveryResult(const DiscoInfoResult& service) {
  if (service.FindIdentity("gateway") && service.HasFeature(NS_GATEWAY)) return;
  for (const char* category : {kPublisher, kSystemNotifier}) {
    if (const DiscoInfoResult::Identity* identity = service.FindIdentity(category)) {
      OnServiceDiscovered(service.jid, identity->name, identity->type);
    }
  }
}

void CJMsgNotifier::OnNotifyMessage(CXNotifyOperator& notifications, int kind) {
  if (IsActive()) Notify(JNotifierEvent::kNotification, kind, &notifications);
}

void CJMsgNotifier::Notify(int event, int code, void* data) {
  observers_.ForEach([&](IJMsgObserver& observer) { observer.OnNotify(event, code, data); });
}

}  // namespace client
