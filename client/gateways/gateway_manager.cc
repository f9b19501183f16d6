/*
 * Turns discovered services into CJGateway objects, passes presence to the one whose JID matches,
 * and hands the gateways' events to the observers. The host's operations switch to the owner's
 * thread, where the list of gateways is used without a lock. The gateways call back for CanSend,
 * KeptSettings and Notify. An observer may remove a gateway during Notify, so the code here does
 * not touch a gateway after that.
 */
#include "client/gateways/gateway_manager.h"

#include <algorithm>

#include "base/text/ascii.h"
#include "client/constants.h"
#include "client/gateways/gateway.h"
#include "client/network.h"

namespace client {
namespace {

struct KnownService {
  GatewayType type;
  std::string_view identity_type;
  std::string_view identity_name;
};

constexpr KnownService kKnownServices[] = {
    {GatewayType::kMsn, STR_GATEWAY_MSN, STR_TRANSPORT_MSN},
    {GatewayType::kDadev, STR_GATEWAY_DADEV, STR_TRANSPORT_DADEV},
    {GatewayType::kYahoo, STR_GATEWAY_YAHOO, STR_TRANSPORT_YAHOO},
};

// A matching identity type decides at once, even if an earlier entry has matched by name; the name
// serves only when no type matches. A service with the MSN name but the Yahoo type is thus kYahoo.
// Names ignore case, types do not.
GatewayType TypeOf(std::string_view name, std::string_view type) {
  GatewayType by_name = GatewayType::kNone;
  for (const KnownService& service : kKnownServices) {
    if (type == service.identity_type) return service.type;
    if (base::EqualsIgnoreCase(name, service.identity_name)) by_name = service.type;
  }
  return by_name;
}

}  // namespace

CJGatewayManager::~CJGatewayManager() {
  // Cleared first, so that an observer that asks for a gateway during the last event gets null.
  gateways_.clear();
  Notify(GatewayEvent::kManagerDestroyed, GatewayType::kNone);
}

void CJGatewayManager::Attach(IJMsgObserver* observer) {
  owner()->thread().Invoke([&] { observers_.Add(observer); });
}

void CJGatewayManager::Detach(IJMsgObserver* observer) {
  owner()->thread().Invoke([&] { observers_.Remove(observer); });
}

IJGateway* CJGatewayManager::GetGateway(GatewayType type) {
  return owner()->thread().InvokeOr(nullptr, [&] {
    const auto found = FindType(type);
    return found == gateways_.end() ? nullptr : found->get();
  });
}

int CJGatewayManager::RemoveGateway(GatewayType type) {
  return owner()->thread().InvokeOr(-1, [&] {
    const auto found = FindType(type);
    if (found == gateways_.end()) return -1;
    // Only drops the object. Nothing is sent, so this neither logs out nor removes the account at
    // the gateway.
    gateways_.erase(found);
    return 0;
  });
}

void CJGatewayManager::Stop() {
  // The log-outs must come before the list is cleared. Their tasks belong to the runner and
  // outlast the gateways, but no kLoggedOut follows, as a later presence finds no gateway here.
  for (const auto& gateway : gateways_) gateway->LogOut();
  gateways_.clear();
  CJPlugin::Stop();
}

int CJGatewayManager::OnPresence(const xmpp::Status& status) {
  CJGateway* const gateway = FindJid(status.jid.Str());
  if (!gateway) return kNotTaken;
  gateway->OnPresence(status.show);
  return kTaken;
}

int CJGatewayManager::OnServiceDiscovered(const std::string& jid, const std::string& name,
                                          const std::string& type) {
  const GatewayType gateway_type = TypeOf(name, type);
  if (gateway_type == GatewayType::kNone) return -1;
  if (FindJid(jid)) return 0;
  // Listed before the event, so that an observer can already get it with GetGateway from inside
  // kDiscovered.
  gateways_.push_back(std::make_shared<CJGateway>(owner(), this, jid, gateway_type));
  gateways_.back()->Check(GatewayFollowUp::kDiscovery);
  Notify(GatewayEvent::kDiscovered, gateway_type);
  return 0;
}

int CJGatewayManager::GetServiceKind(const std::string& jid) {
  CJGateway* const gateway = FindJid(jid);
  if (!gateway) return 0;
  // Only kOffline gives -1: a Yahoo gateway that is still logging in already gives 3.
  return gateway->IsOffline() ? -1 : static_cast<int>(gateway->GetType());
}

void CJGatewayManager::SendOwnStatus() {
  for (const auto& gateway : gateways_) {
    // A gateway that is still logging in is passed over; it sends the current status itself once
    // it is online.
    if (CanSend() && gateway->IsUsable()) gateway->SendOwnStatus();
  }
}

void CJGatewayManager::PublishVCard(CProtocolInfo* card) {
  for (const auto& gateway : gateways_) {
    if (CanSend() && gateway->IsUsable()) gateway->PublishVCard(card);
  }
}

bool CJGatewayManager::CanSend() const { return IsActive() && owner()->client(); }

std::vector<tagJGatewayPrivate> CJGatewayManager::KeptSettings() const {
  std::vector<tagJGatewayPrivate> settings;
  for (const auto& gateway : gateways_) {
    if (gateway->GetKeepSettings()) settings.push_back(gateway->Settings());
  }
  return settings;
}

// The data travels as a pointer value and must not be dereferenced: kSettingsRead arrives as code
// 1011 with a pointer whose value is 1.
void CJGatewayManager::Notify(GatewayEvent event, GatewayType type, intptr_t data) {
  observers_.ForEach([&](IJMsgObserver& observer) {
    observer.OnNotify(static_cast<int>(event), static_cast<int>(type),
                      reinterpret_cast<void*>(data));
  });
}

CJGatewayManager::Gateways::iterator CJGatewayManager::FindType(GatewayType type) {
  return std::find_if(gateways_.begin(), gateways_.end(),
                      [&](const auto& gateway) { return gateway->GetType() == type; });
}

CJGateway* CJGatewayManager::FindJid(const std::string& jid) const {
  for (const auto& gateway : gateways_) {
    if (gateway->jid() == jid) return gateway.get();
  }
  return nullptr;
}

}  // namespace client
