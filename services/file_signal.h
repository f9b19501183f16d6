// Turns the file-transfer engine's signals into calls to the host: to its file-transfer observers
// first, and for a state that none of them takes to its session observers. The file-transfer
// adapter owns it, on the network object's thread.

#pragma once

#include "base/thread/observer_list.h"
#include "services/session_observers.h"
#include "session/file_trans.h"
#include "vorkatel/file_transfer.h"

namespace services {

class CFileSignal : public base::HasSlots {
 public:
  explicit CFileSignal(SessionObservers* session_observers)
      : session_observers_(session_observers) {}

  base::ObserverList<IJFileTransferObserver>& observers() { return observers_; }

  // Until the engine is destroyed.
  void Follow(p2p::FileTrans* engine);

 private:
  void OnShareState(const p2p::FileShareSession& share, p2p::FileShareState state, int error);

  // Whether an observer took it.
  template <typename Operation, typename... Args>
  bool Offer(Operation operation, const p2p::SessionID& id, const Args&... args) const;

  SessionObservers* const session_observers_;
  base::ObserverList<IJFileTransferObserver> observers_;
};

}  // namespace services
