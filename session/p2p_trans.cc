#include "session/p2p_trans.h"

#include <utility>

#include "base/thread/immortal.h"
#include "base/thread/thread_link.h"
#include "p2p/base/statistics.h"
#include "session/carrier_lookup.h"

namespace p2p {
namespace {

constexpr char kUserAgent[] = "dadev";

struct Registry {
  // Held while a front end comes or goes, so that what belongs to "the signaling thread" never has
  // two of them at once. Taken before `mutex`.
  std::mutex turnover;
  std::mutex mutex;
  std::unique_ptr<P2pTrans> front_end;
  base::ThreadLink signaling_thread;
};

Registry& TheRegistry() {
  static base::Immortal<Registry> registry;
  return *registry;
}

}  // namespace

void P2pTrans::Create(base::Thread* signaling_thread, IStatisticsSink* statistics) {
  Registry& registry = TheRegistry();
  const std::lock_guard turn(registry.turnover);
  const std::lock_guard lock(registry.mutex);
  if (!registry.front_end) {
    registry.front_end = std::make_unique<P2pTrans>(signaling_thread);
    registry.signaling_thread.Set(signaling_thread);
  }
  registry.front_end->SetCarrier(kOtherCarrier);
  p2pStatistics::Instance()->SetReceiver(statistics);
}

void P2pTrans::Destroy() { Invoke(&P2pTrans::Delete); }

void P2pTrans::Delete(P2pTrans& front_end) {
  Registry& registry = TheRegistry();
  // Those who hear of their sessions' end may still call in.
  front_end.session_manager_->TerminateAll();

  const std::lock_guard turn(registry.turnover);
  std::unique_ptr<P2pTrans> doomed;  // Outlives the second lock.
  const std::lock_guard lock(registry.mutex);
  doomed = std::move(registry.front_end);
  registry.signaling_thread.Set(nullptr);
  p2pStatistics::Instance()->SetReceiver(nullptr);
}

P2pTrans* P2pTrans::Instance() {
  const std::lock_guard lock(TheRegistry().mutex);
  return TheRegistry().front_end.get();
}

P2pTrans* P2pTrans::Current() {
  Registry& registry = TheRegistry();
  const std::lock_guard lock(registry.mutex);
  return registry.signaling_thread.IsCurrent() ? registry.front_end.get() : nullptr;
}

bool P2pTrans::Invoke(const std::function<void(P2pTrans&)>& work) {
  bool ran = false;
  TheRegistry().signaling_thread.Invoke([&] {
    P2pTrans* const front_end = Current();
    ran = front_end != nullptr;
    if (ran) work(*front_end);
  });
  return ran;
}

bool P2pTrans::Post(base::MessageHandler* owner, std::function<void(P2pTrans&)> work) {
  return TheRegistry().signaling_thread.Post(owner, [work = std::move(work)] {
    if (P2pTrans* front_end = Current()) work(*front_end);
  });
}

P2pTrans::P2pTrans(base::Thread* signaling_thread)
    : signaling_thread_(signaling_thread),
      port_allocator_(&network_manager_, kUserAgent, this),
      probe_(&worker_thread_, &network_manager_),
      session_manager_(
          std::make_unique<SessionManager>(&port_allocator_, &worker_thread_, signaling_thread)) {
  worker_thread_.Start();
}

P2pTrans::~P2pTrans() {
  // Sessions and streams need the worker to end; the rest needs it to have ended.
  session_manager_.reset();
  worker_thread_.Stop();
}

std::string P2pTrans::GetCarrier() const {
  const std::lock_guard lock(carrier_mutex_);
  return carrier_;
}

void P2pTrans::SetCarrier(const std::string& carrier) {
  const std::lock_guard lock(carrier_mutex_);
  carrier_ = carrier;
}

void P2pTrans::SetRelayInfo(const RelayInfo& info) {
  port_allocator_.SetRelayInfo({info.stun_servers, info.relay_hosts, info.relay_token});
  carriers_ = info.carriers;
  probe_.Start(info.stun_servers);
}

void P2pTrans::LookUpCarrier(const base::SocketAddress& service) {
  carrier_lookup_ = std::make_unique<CarrierLookup>(service, public_address(), kUserAgent,
                                                    port_allocator_.proxy_settings().proxy);
  carrier_lookup_->SignalAddressNeeded.Connect(
      this, [this] { probe_.Start(port_allocator_.relay_info().stun_hosts); });
  carrier_lookup_->SignalCarrierCode.Connect(this, [this](const std::string& code) {
    const auto found = carriers_.find(code);
    SetCarrier(found == carriers_.end() ? kOtherCarrier : found->second);
  });
}

}  // namespace p2p
