// The plug-in that knows the server's notification services and tells the host's observers what
// they send.
//
// Its network object owns it. Attach and Detach carry themselves to that object's thread, on which
// all the rest runs.

#pragma once

#include <map>
#include <string>

#include "base/thread/observer_list.h"
#include "client/disco_info.h"
#include "client/plugin.h"
#include "vorkatel/message_data.h"
#include "vorkatel/notifier.h"

namespace client {

class CJMsgNotifier final : public IJMsgNotifier, public CJPlugin, public CJService {
 public:
  // Service kinds. Those below the first belong to ordinary senders.
  static constexpr int kPublisherKind = 100;
  static constexpr int kSystemNotifierKind = 102;

  explicit CJMsgNotifier(CJNetWork* owner) : CJPlugin(owner) {}
  ~CJMsgNotifier() override;

  void Attach(IJMsgObserver* observer) override;
  void Detach(IJMsgObserver* observer) override;

  void Stop() override;

  int OnServiceDiscovered(const std::string& jid, const std::string& name,
                          const std::string& type) override;
  int GetServiceKind(const std::string& jid) override;
  // Remembers the service if it is one that notifies.
  void OnDiscoveryResult(const DiscoInfoResult& service);

  // `kind` is a JNotification. Dropped unless the plug-in is active.
  void OnNotifyMessage(CXNotifyOperator& notifications, int kind);
  void Notify(int event, int code, void* data);

 private:
  struct Service {
    std::string name;
    std::string type;
  };

  std::map<std::string, Service> services_;  // By JID.
  base::ObserverList<IJMsgObserver> observers_;
};

}  // namespace client
