// Takes the relay and STUN information that our own server pushes. It belongs to the XMPP client's
// task tree, on the XMPP thread, and never ends by itself.

#pragma once

#include <map>
#include <string>
#include <vector>

#include "base/net/socket_address.h"
#include "xmpp/xmpp_task.h"

namespace p2p {

// From a carrier's code to its name.
using CarrierTable = std::map<std::string, std::string>;

struct RelayInfo {
  std::string relay_token;
  std::vector<std::string> relay_hosts;
  std::vector<base::SocketAddress> stun_servers;
  CarrierTable carriers;
};

class RelayInfoTask : public xmpp::XmppTask {
 public:
  explicit RelayInfoTask(base::Task* parent);

  // Asks the server, and treats its answer like a push.
  void RefreshRelayInfoNow();

  bool HandleStanza(const xmpp::XmlElement& stanza) override;

  base::Signal<const RelayInfo&> RelayInfoReceived;

 private:
  class RelayInfoGetTask;

  int ProcessStart() override;
};

}  // namespace p2p
