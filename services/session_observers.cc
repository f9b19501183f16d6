#include "services/session_observers.h"

namespace services {

void SessionObservers::Tell(ISessionObjObserver& observer, int code, void* data) {
  int32_t extra = 0;
  observer.OnSessionEvent(code, data, &extra);
}

void SessionObservers::NotifyOuterSessionSubject(int code, void* data) {
  if (empty()) SignalLog("CJSessionCore::NotifyOuterSessionSubject : Counts == 0 \n");
  ForEach([&](ISessionObjObserver& observer) { Tell(observer, code, data); });
}

RefPtr<CSessionOperator> SessionObservers::MakeReport(const CJSessionId& key,
                                                      const std::string& peer) const {
  auto report = MakeRef<CSessionOperator>();
  report->m_from = peer;
  report->m_peerJid = peer;
  report->m_to = own_jid_;
  report->m_sid = key.m_initiator;
  report->m_sessionId = key.m_initiator + key.m_id;
  report->m_jsessionId = key;
  return report;
}

}  // namespace services
