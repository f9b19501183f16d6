// A network object's side of the peer-to-peer layer: it joins that layer to the XMPP client, and
// holds the interfaces that the host gets for files and media.
//
// The network object owns it, and starts and stops it on its thread. The host's operations may come
// from any thread, and carry themselves to that one.

#pragma once

#include "services/file_transfer.h"
#include "services/media_manager.h"
#include "services/session_observers.h"
#include "services/session_router.h"

namespace xmpp {
class XmppClient;
}

namespace services {

class CJSessionCore final : public ISessionObjServer {
 public:
  // Borrows all three.
  CJSessionCore(IJNetWork* network, base::Thread* thread,
                IMultiMediaManage* multimedia = CMultiMediaManage::Instance());
  ~CJSessionCore() { Stop(); }

  // Without a front end on this thread there are no sessions, and transfers are refused.
  void Start(xmpp::XmppClient* client);
  // Neither of these two may be called from inside a session's signal.
  void Stop();
  // For a lost connection: the observers stay until the log-out.
  void StopTransfers() { files_.StopEngine(); }

  bool AttachObserver(ISessionObjObserver* observer) override;
  bool DetachObserver(ISessionObjObserver* observer) override;

  ISession* router() { return &router_; }
  // Lines for the host's log receiver.
  base::Signal<std::string_view>& SignalLog() { return observers_.SignalLog; }

 private:
  base::Thread* const thread_;
  SessionObservers observers_;
  CInternalMediaManager media_;
  CInternalFileTransfer files_;
  CSessionCorp router_;
  bool started_ = false;
};

}  // namespace services
