// The plug-in that keeps the server's gateways, from their discovery until the log-out.
//
// Whoever adds it to a network object owns it, and destroys it on that object's thread. The
// operations of IJGatewayManager carry themselves to that thread, on which all the rest runs.

#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/thread/observer_list.h"
#include "client/gateways/gateway_tasks.h"
#include "client/gateways/interfaces.h"
#include "client/plugin.h"

namespace client {

class CJGateway;

class CJGatewayManager final : public IJGatewayManager, public CJPlugin, public CJService {
 public:
  explicit CJGatewayManager(CJNetWork* owner) : CJPlugin(owner) {}
  ~CJGatewayManager() override;

  void Attach(IJMsgObserver* observer) override;
  IJGateway* GetGateway(GatewayType type) override;
  void Detach(IJMsgObserver* observer) override;
  int RemoveGateway(GatewayType type) override;

  void Stop() override;
  int OnPresence(const xmpp::Status& status) override;

  // -1 for a service that is no gateway.
  int OnServiceDiscovered(const std::string& jid, const std::string& name,
                          const std::string& type) override;
  // The GatewayType; -1 while that gateway is offline.
  int GetServiceKind(const std::string& jid) override;

  // To every gateway that is registered and online.
  void SendOwnStatus();
  void PublishVCard(CProtocolInfo* card);

  // For the gateways.

  bool CanSend() const;
  std::vector<tagJGatewayPrivate> KeptSettings() const;
  void Notify(GatewayEvent event, GatewayType type, intptr_t data = 0);

 private:
  using Gateways = std::vector<std::shared_ptr<CJGateway>>;

  Gateways::iterator FindType(GatewayType type);
  CJGateway* FindJid(const std::string& jid) const;

  Gateways gateways_;  // In the order of their discovery.
  base::ObserverList<IJMsgObserver> observers_;
};

}  // namespace client
