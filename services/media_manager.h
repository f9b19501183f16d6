// The session core's media side. It shows a manager's commands to the host as CSessionOperators,
// and passes those that no media observer takes on to the session observers.

#pragma once

#include "services/media_core.h"
#include "services/session_observers.h"

namespace services {

class CInternalMediaManager final : public CJMediaCore {
 public:
  CInternalMediaManager(base::Thread* thread, IMultiMediaManage* manager,
                        SessionObservers* session_observers)
      : CJMediaCore(thread, manager), session_observers_(session_observers) {}

 private:
  int OnEvent(int device, const CJSessionId* key, int code, void* data) override;

  void OnCommand(int device, const CJSessionId& key, const MediaCommand& command);
  bool OfferToObservers(int device, const CJSessionId* key, int code, void* data);

  SessionObservers* const session_observers_;
};

}  // namespace services
