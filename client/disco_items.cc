#include "client/disco_items.h"

#include <algorithm>
#include <memory>

#include "client/network.h"
#include "client/parse/fields.h"
#include "xmpp/constants.h"

namespace client {

using xmpp::XmlElement;

void CJDiscoItems::Start() {
  CJPlugin::Start();
  Query(IqKind::kDiscoItems, DiscoInfo());
}

void CJDiscoItems::Stop() {
  CJPlugin::Stop();
  items_.clear();
}

void CJDiscoItems::RequestInfo(const std::string& jid) {
  if (IsActive()) owner()->thread().Post(this, kRequestInfo, std::make_unique<DiscoInfo>(jid));
}

void CJDiscoItems::OnMessage(base::Message& message) {
  if (message.id != kRequestInfo || !IsActive()) return;
  Query(IqKind::kDiscoInfo, *static_cast<DiscoInfo*>(message.data));
}

void CJDiscoItems::Query(IqKind kind, const DiscoInfo& target) {
  xmpp::XmppClient* const client = owner()->client();
  if (!client) return;
  auto task = std::make_unique<CJDiscTask>(client, kind, target);
  task->SignalResult.Connect(this, &CJDiscoItems::OnResult);
  base::Task::Launch(std::move(task));
}

void CJDiscoItems::OnResult(const XmlElement& answer, IqKind kind, bool /*failed*/,
                            const DiscoInfo& /*target*/) {
  if (!IsActive()) return;
  kind == IqKind::kDiscoItems ? OnItems(answer) : OnInfo(answer);
}

void CJDiscoItems::OnItems(const XmlElement& answer) {
  const XmlElement& query = Child(answer, xmpp::QN_DISCO_ITEMS_QUERY);
  for (const XmlElement& item : query.Elements(xmpp::QN_DISCO_ITEM)) {
    items_.push_back({item.Attr(xmpp::QN_JID), item.Attr(xmpp::QN_NAME)});
    RequestInfo(items_.back().jid);
  }
}

void CJDiscoItems::OnInfo(const XmlElement& answer) {
  const std::string& sender = answer.Attr(xmpp::QN_FROM);
  const auto item = std::find_if(items_.begin(), items_.end(),
                                 [&](const Item& listed) { return listed.jid == sender; });
  if (item == items_.end()) return;
  auto service = std::make_unique<DiscoInfoResult>(ParseDiscoInfo(answer));
  service->jid = item->jid;
  service->name = item->name;
  owner()->thread().Post(owner(), CJNetWork::kServiceDiscovered, std::move(service));
}

}  // namespace client
