#include "services/media_manager.h"

#include <iterator>

#include "services/results.h"

namespace services {
namespace {

// By the number of the manager's command.
constexpr int kActions[] = {
    JSessionAction::kOffer, JSessionAction::kAccept, JSessionAction::kDecline,
    JSessionAction::kAbort, JSessionAction::kAbort,  JSessionAction::kUpdate,
};

int ActionOf(uint32_t command) {
  return command < std::size(kActions) ? kActions[command] : JSessionAction::kEnd;
}

}  // namespace

int CInternalMediaManager::OnEvent(int device, const CJSessionId* key, int code, void* data) {
  if (code == TSE_CMD && (!data || !key)) return kNotTaken;
  thread()->Invoke([&] {
    if (code == TSE_CMD) return OnCommand(device, *key, *static_cast<const MediaCommand*>(data));
    OfferToObservers(device, key, code, data);
  });
  return kTaken;
}

void CInternalMediaManager::OnCommand(int device, const CJSessionId& key,
                                      const MediaCommand& command) {
  const auto type = device == 0 ? SSessionBase::kMediaDevice0 : SSessionBase::kMediaDevice1;
  const RefPtr<CSessionOperator> report = session_observers_->MakeReport(key, command.peer);
  report->m_sessionType = type;
  report->m_action = ActionOf(command.command);
  report->m_reason = CReason(command.reason_code, command.reason_text.c_str());
  report->m_param = command.text;
  session_observers_->SignalLog(
      "CJSessionCore::CInternalMediaManager::OnEvent =IMediaEvent::TSE_CMD.(Seid=" + key.m_id +
      ") \n");

  if (!OfferToObservers(device, &key, TSE_CMD, report.get())) {
    session_observers_->NotifyOuterSessionSubject(
        device == 0 ? JSessionEvent::kFirstDeviceCommand : JSessionEvent::kOtherDeviceCommand,
        report.get());
  }
  if (report->m_reserved == JSessionEvent::kDeclineSession) {
    Decline(&key, type, report->m_param.c_str());
  }
}

bool CInternalMediaManager::OfferToObservers(int device, const CJSessionId* key, int code,
                                             void* data) {
  if (CJMediaCore::OnEvent(device, key, code, data) != kTaken) return false;
  session_observers_->SignalLog("0 == CJMediaCore::OnEvent(eDevice,SeId=" + (key ? key->m_id : "") +
                                ", nErrCode, pOut) \n");
  return true;
}

}  // namespace services
