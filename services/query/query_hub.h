// The switchboard between the host's query channels and the network objects that are logged in.
//
// One to a process, and any thread may call it. Whatever touches a network object is carried to
// that object's thread, and no lock is held while a channel or a network object is called.

#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/thread/thread_link.h"
#include "xmpp/jid.h"
#include "xmpp/xml_element.h"

class IJNetWork;

namespace xmpp {
class XmppClient;
}

namespace services {

class QueryChannel;

class QueryInfoHub {
 public:
  static QueryInfoHub& Instance();

  // These three are for a network object, on its thread. It clears itself before its client goes.
  void SetNetwork(IJNetWork* network, xmpp::XmppClient* client);
  void ClearNetwork(IJNetWork* network);
  // Whether any channel took the stanza. All of them are offered it.
  bool DispatchIncoming(const xmpp::XmlElement& stanza);

  void Register(QueryChannel* channel);
  // Waits for any call to the channel that is running on another thread.
  void Unregister(QueryChannel* channel);

  // Without a network object these give false or the empty text.
  bool Send(const xmpp::XmlElement& stanza);
  std::string GetOwnJid();
  // An id that is pending until `peer` has answered it.
  std::string NewListingId(const std::string& peer);

  // Whether the stanza has such an id, and comes from that peer.
  bool IsPendingListing(const xmpp::XmlElement& answer, const xmpp::Jid& own_jid) const;
  void ForgetListing(const std::string& id);

 private:
  struct Binding {
    IJNetWork* network = nullptr;
    xmpp::XmppClient* client = nullptr;
    base::ThreadLink thread;
  };

  void WithNetwork(const std::function<void(const Binding&)>& function);
  bool IsRegistered(const QueryChannel* channel) const;

  mutable std::mutex mutex_;
  std::vector<std::shared_ptr<Binding>> bindings_;  // The last one sends.
  std::vector<QueryChannel*> channels_;
  std::map<std::string, std::string> pending_listings_;  // From id to addressee.
};

}  // namespace services
