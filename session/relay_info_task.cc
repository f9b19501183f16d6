#include "session/relay_info_task.h"

#include "base/text/ascii.h"
#include "base/text/number.h"
#include "xmpp/constants.h"
#include "xmpp/sender.h"
#include "xmpp/xmpp_client.h"

namespace p2p {
namespace {

using xmpp::NS_RELAY_INFO;
using xmpp::QName;
using xmpp::XmlElement;

constexpr QName QN_QUERY{NS_RELAY_INFO, "query"};
constexpr QName QN_STUN{NS_RELAY_INFO, "stun"};
constexpr QName QN_SERVER{NS_RELAY_INFO, "server"};
constexpr QName QN_RELAY{NS_RELAY_INFO, "relay"};
constexpr QName QN_TOKEN{NS_RELAY_INFO, "token"};
constexpr QName QN_CARRIER_TABLE{NS_RELAY_INFO, "carrier_table"};
constexpr QName QN_CARRIER_GROUP{NS_RELAY_INFO, "carrier"};
constexpr QName QN_HOST{"", "host"};
constexpr QName QN_UDP{"", "udp"};
constexpr QName QN_GROUP{"", "group"};
constexpr QName QN_MEMBER{"", "member"};

void ReadStunServers(const XmlElement& stun, RelayInfo* info) {
  for (const XmlElement& server : stun.Elements(QN_SERVER)) {
    const std::string& host = server.Attr(QN_HOST);
    const std::string& port = server.Attr(QN_UDP);
    if (host.empty() || port.empty()) continue;
    info->stun_servers.emplace_back(host, base::ParseLeadingNumber(port), /*resolve=*/true);
  }
}

void ReadRelay(const XmlElement& relay, RelayInfo* info) {
  info->relay_token = relay.TextNamed(QN_TOKEN);
  for (const XmlElement& server : relay.Elements(QN_SERVER)) {
    if (!server.Attr(QN_HOST).empty()) info->relay_hosts.push_back(server.Attr(QN_HOST));
  }
}

void ReadCarriers(const XmlElement& table, RelayInfo* info) {
  for (const XmlElement& carrier : table.Elements(QN_CARRIER_GROUP)) {
    for (const std::string& code : base::SplitString(carrier.Attr(QN_MEMBER), ",")) {
      info->carriers.emplace(code, carrier.Attr(QN_GROUP));
    }
  }
}

RelayInfo ReadRelayInfo(const XmlElement& query) {
  RelayInfo info;
  if (const XmlElement* stun = query.FirstNamed(QN_STUN)) ReadStunServers(*stun, &info);
  if (const XmlElement* relay = query.FirstNamed(QN_RELAY)) ReadRelay(*relay, &info);
  if (const XmlElement* table = query.FirstNamed(QN_CARRIER_TABLE)) ReadCarriers(*table, &info);
  return info;
}

}  // namespace

class RelayInfoTask::RelayInfoGetTask : public xmpp::XmppTask {
 public:
  explicit RelayInfoGetTask(RelayInfoTask* parent)
      : XmppTask(parent, xmpp::HandlerLevel::kSingle), reader_(parent) {}

  bool HandleStanza(const XmlElement& stanza) override {
    if (!MatchResponseIq(stanza, xmpp::JID_EMPTY, task_id())) return false;
    if (stanza.Attr(xmpp::QN_TYPE) != xmpp::STR_RESULT) return false;
    reader_->QueueStanza(stanza);
    answered_ = true;
    Wake();
    return true;
  }

 private:
  int ProcessStart() override {
    XmlElement iq = MakeIq(xmpp::STR_GET, xmpp::JID_EMPTY, task_id());
    iq.AddChild(QN_QUERY, xmpp::kDeclareNamespace);
    return SendStanza(iq) == xmpp::XmppResult::kOk ? kResponse : kError;
  }
  int ProcessResponse() override { return answered_ ? kDone : kBlocked; }

  RelayInfoTask* const reader_;
  bool answered_ = false;
};

RelayInfoTask::RelayInfoTask(base::Task* parent) : XmppTask(parent, xmpp::HandlerLevel::kType) {}

void RelayInfoTask::RefreshRelayInfoNow() { Launch(std::make_unique<RelayInfoGetTask>(this)); }

bool RelayInfoTask::HandleStanza(const XmlElement& stanza) {
  if (!MatchRequestIq(stanza, xmpp::STR_SET, QN_QUERY)) return false;
  // A stranger does not get to choose the servers that our traffic goes through.
  if (xmpp::IsFromOwnAccount(stanza, GetClient()->FullJid())) QueueStanza(stanza);
  return true;
}

int RelayInfoTask::ProcessStart() {
  const XmlElement* const stanza = NextStanza();
  if (!stanza) return kBlocked;
  if (const XmlElement* query = stanza->FirstNamed(QN_QUERY)) {
    RelayInfoReceived(ReadRelayInfo(*query));
  }
  return kStart;
}

}  // namespace p2p
