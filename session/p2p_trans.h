// The front end of the peer-to-peer layer: the worker thread, the port allocator and the session
// manager. There is one to a process, from a network object's log-in to its log-out.
//
// It belongs to that network object's thread, the signaling thread. Any other thread comes in
// through Invoke or Post, which stay safe while the front end comes and goes. Whoever keeps a
// pointer into it lets go on the session manager's Destroyed signal.

#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/net/network.h"
#include "base/thread/thread.h"
#include "p2p/base/http_port_allocator.h"
#include "session/public_address_probe.h"
#include "session/relay_info_task.h"
#include "session/relay_list.h"
#include "session/session_manager.h"
#include "xmpp/jid.h"

namespace p2p {

class CarrierLookup;
class IStatisticsSink;

class P2pTrans final : public RelayDirectory, public base::HasSlots {
 public:
  // A front end that exists already stays, and keeps its signaling thread. `statistics` may be
  // null.
  static void Create(base::Thread* signaling_thread, IStatisticsSink* statistics);
  // Ends every session, so it must not be called from inside a session's signal.
  static void Destroy();

  // Null when there is none. Only the signaling thread may use what this points to.
  static P2pTrans* Instance();
  // Null as well unless the caller runs on the signaling thread.
  static P2pTrans* Current();

  // Runs `work` on the signaling thread and waits for it. False when there is no front end.
  static bool Invoke(const std::function<void(P2pTrans&)>& work);
  // The same without waiting. The work is dropped when `owner` or the front end goes first.
  static bool Post(base::MessageHandler* owner, std::function<void(P2pTrans&)> work);

  explicit P2pTrans(base::Thread* signaling_thread);
  ~P2pTrans() override;

  // Any thread may call these four.
  void SetServerList(std::vector<std::string> servers) { relays_.Set(std::move(servers)); }
  std::vector<std::string> GetServerList() const override { return relays_.Get(); }
  std::string GetRelayConfig(const std::string& key) override { return relays_.Next(key); }
  std::string GetCarrier() const override;

  // Also tells the allocator, and asks the STUN servers for our public address.
  void SetRelayInfo(const RelayInfo& info);
  uint32_t public_address() const { return probe_.public_address(); }
  // Sets the carrier by what the HTTP server at `service` says about our public address.
  void LookUpCarrier(const base::SocketAddress& service);

  // The JID that the server bound to the signaling thread's connection; empty until its network
  // object has said.
  const xmpp::Jid& own_jid() const { return own_jid_; }
  void set_own_jid(const xmpp::Jid& jid) { own_jid_ = jid; }

  HttpPortAllocator* port_allocator() { return &port_allocator_; }
  SessionManager* session_manager() const { return session_manager_.get(); }
  base::Thread* signaling_thread() const { return signaling_thread_; }
  base::Thread* worker_thread() { return &worker_thread_; }

 private:
  static void Delete(P2pTrans& front_end);
  void SetCarrier(const std::string& carrier);

  base::Thread* const signaling_thread_;
  xmpp::Jid own_jid_;
  base::Thread worker_thread_;
  base::NetworkManager network_manager_;
  RelayList relays_;
  HttpPortAllocator port_allocator_;
  PublicAddressProbe probe_;
  std::unique_ptr<SessionManager> session_manager_;

  CarrierTable carriers_;
  std::unique_ptr<CarrierLookup> carrier_lookup_;
  mutable std::mutex carrier_mutex_;
  std::string carrier_ = kOtherCarrier;
};

}  // namespace p2p
