// The plug-in that asks the server for its services, asks each of them what it is, and tells the
// network object (XEP-0030).
//
// Whoever adds it to a network object owns it. It lives on that object's thread.

#pragma once

#include <string>
#include <vector>

#include "base/thread/message.h"
#include "base/thread/signal.h"
#include "client/plugin.h"
#include "client/tasks/disc_task.h"

namespace client {

class CJDiscoItems final : public base::HasSlots, public base::MessageHandler, public CJPlugin {
 public:
  explicit CJDiscoItems(CJNetWork* owner) : CJPlugin(owner) {}

  void Start() override;
  void Stop() override;

  void RequestInfo(const std::string& jid);

  void OnMessage(base::Message& message) override;

 private:
  static constexpr uint32_t kRequestInfo = 100;  // With a DiscoInfo.

  struct Item {
    std::string jid;
    std::string name;
  };

  void Query(IqKind kind, const DiscoInfo& target);
  void OnResult(const xmpp::XmlElement& answer, IqKind kind, bool failed, const DiscoInfo& target);
  void OnItems(const xmpp::XmlElement& answer);
  void OnInfo(const xmpp::XmlElement& answer);

  std::vector<Item> items_;
};

}  // namespace client
