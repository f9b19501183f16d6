// The host's session observers, and the reports that go to them when no more particular observer
// takes an event. The session core owns it, on the network object's thread.

#pragma once

#include <string>
#include <string_view>

#include "base/thread/observer_list.h"
#include "base/thread/signal.h"
#include "vorkatel/ref_ptr.h"
#include "vorkatel/session.h"

namespace services {

class SessionObservers : public base::ObserverList<ISessionObjObserver> {
 public:
  static void Tell(ISessionObjObserver& observer, int code, void* data);

  void NotifyOuterSessionSubject(int code, void* data);

  // A report with the two parties and the key filled in.
  RefPtr<CSessionOperator> MakeReport(const CJSessionId& key, const std::string& peer) const;
  void set_own_jid(std::string jid) { own_jid_ = std::move(jid); }

  // A line for the host's log receiver.
  base::Signal<std::string_view> SignalLog;

 private:
  std::string own_jid_;
};

}  // namespace services
