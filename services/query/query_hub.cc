#include "services/query/query_hub.h"

#include <algorithm>

#include "base/thread/immortal.h"
#include "services/query/query_channel.h"
#include "services/query/query_report.h"
#include "vorkatel/vorkatel.h"
#include "xmpp/constants.h"
#include "xmpp/sender.h"
#include "xmpp/xmpp_client.h"

namespace services {
namespace {

constexpr int kCommandTimeoutSeconds = 60;

}  // namespace

QueryInfoHub& QueryInfoHub::Instance() {
  static base::Immortal<QueryInfoHub> hub;
  return *hub;
}

void QueryInfoHub::SetNetwork(IJNetWork* network, xmpp::XmppClient* client) {
  ClearNetwork(network);
  auto binding = std::make_shared<Binding>();
  binding->network = network;
  binding->client = client;
  binding->thread.Set(base::Thread::Current());
  const std::lock_guard lock(mutex_);
  bindings_.push_back(std::move(binding));
}

void QueryInfoHub::ClearNetwork(IJNetWork* network) {
  const std::lock_guard lock(mutex_);
  std::erase_if(bindings_, [&](const std::shared_ptr<Binding>& binding) {
    if (binding->network == network) binding->thread.Set(nullptr);
    return binding->network == network;
  });
  if (bindings_.empty()) pending_listings_.clear();
}

bool QueryInfoHub::DispatchIncoming(const xmpp::XmlElement& stanza) {
  std::unique_lock lock(mutex_);
  if (channels_.empty()) return false;
  const auto binding = std::find_if(bindings_.begin(), bindings_.end(),
                                    [](const auto& each) { return each->thread.IsCurrent(); });
  if (binding == bindings_.end()) return false;
  const xmpp::Jid own_jid = (*binding)->client->FullJid();
  const std::vector<QueryChannel*> channels = channels_;
  lock.unlock();

  const bool pending = IsPendingListing(stanza, own_jid);
  bool taken = false;
  for (QueryChannel* channel : channels) {
    // Each channel gets records of its own, because a sink may change them.
    std::optional<QueryReport> report = ReadQueryReport(stanza, own_jid, pending);
    if (!report) return false;
    if (pending && report->EndsListingRequest()) ForgetListing(stanza.Attr(xmpp::QN_ID));
    if (!IsRegistered(channel)) continue;
    taken = channel->HandleIncoming(*report) || taken;
  }
  return taken;
}

void QueryInfoHub::Register(QueryChannel* channel) {
  const std::lock_guard lock(mutex_);
  channels_.push_back(channel);
}

void QueryInfoHub::Unregister(QueryChannel* channel) {
  std::unique_lock lock(mutex_);
  std::erase(channels_, channel);
  const std::vector<std::shared_ptr<Binding>> bindings = bindings_;
  lock.unlock();
  // A thread gets round to this only after the dispatch that it may be in.
  for (const auto& binding : bindings) binding->thread.Invoke([] {});
}

bool QueryInfoHub::IsRegistered(const QueryChannel* channel) const {
  const std::lock_guard lock(mutex_);
  return std::find(channels_.begin(), channels_.end(), channel) != channels_.end();
}

bool QueryInfoHub::Send(const xmpp::XmlElement& stanza) {
  auto command = MakeRef<CCustomIqOperator>(stanza.Str());
  bool posted = false;
  WithNetwork([&](const Binding& binding) {
    posted = binding.network->PostCommand(JCommand::kCustomIq, 0, command.Detach(),
                                          kCommandTimeoutSeconds) == 0;
  });
  return posted;
}

std::string QueryInfoHub::GetOwnJid() {
  std::string jid;
  WithNetwork([&](const Binding& binding) { jid = binding.client->FullJid().Str(); });
  return jid;
}

std::string QueryInfoHub::NewListingId(const std::string& peer) {
  std::string id;
  WithNetwork([&](const Binding& binding) {
    id = binding.client->NextId();
    const std::lock_guard lock(mutex_);
    pending_listings_[id] = peer;
  });
  return id;
}

bool QueryInfoHub::IsPendingListing(const xmpp::XmlElement& answer,
                                    const xmpp::Jid& own_jid) const {
  const std::lock_guard lock(mutex_);
  const auto found = pending_listings_.find(answer.Attr(xmpp::QN_ID));
  return found != pending_listings_.end() && xmpp::IsFromAddressee(answer, found->second, own_jid);
}

void QueryInfoHub::ForgetListing(const std::string& id) {
  const std::lock_guard lock(mutex_);
  pending_listings_.erase(id);
}

void QueryInfoHub::WithNetwork(const std::function<void(const Binding&)>& function) {
  std::unique_lock lock(mutex_);
  if (bindings_.empty()) return;
  const std::shared_ptr<Binding> binding = bindings_.back();
  lock.unlock();
  binding->thread.Invoke([&] {
    // The object may have logged out while this call was on its way.
    if (binding->thread.IsCurrent()) function(*binding);
  });
}

}  // namespace services
