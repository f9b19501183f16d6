// Offers tunnels to peers, announces theirs, and hands out the streams.
//
// It is the session manager's client for tunnels for as long as it lives, and its owner deletes it
// at the latest on the manager's Destroyed signal. It belongs to the signaling thread.

#pragma once

#include <map>
#include <memory>
#include <string>

#include "session/session_manager.h"
#include "session/tunnel_session.h"
#include "xmpp/jid.h"

namespace p2p {

class TunnelSessionClient : public SessionClient {
 public:
  // The mode of DemandTransfer that does not ask for the relay first.
  static constexpr int kDefaultTransferMode = -1;

  TunnelSessionClient(xmpp::Jid jid, SessionManager* manager);
  ~TunnelSessionClient() override;

  // A description that is one XML element is sent as it stands; any other text as the "type" of a
  // "description". Any thread may call these two, and gets the stream's events. Only the signaling
  // thread may use the tunnel.
  TunnelSession* CreateTunnel(const xmpp::Jid& peer, const std::string& description);
  std::unique_ptr<base::StreamCounter> CreateTunnelStream(const xmpp::Jid& peer,
                                                          const std::string& description);

  // Null unless the session is a tunnel that waits for our answer.
  std::unique_ptr<base::StreamCounter> AcceptTunnel(Session* session,
                                                    const std::string& description);
  // Answers with the peer's own description.
  std::unique_ptr<base::StreamCounter> AcceptTunnel(Session* session);
  void DeclineTunnel(Session* session) { session->Reject(); }

  void DemandTransfer(const SessionID& id, int mode);

  void OnSessionCreate(Session* session, bool received_initiate) override;
  void OnSessionDestroy(Session* session) override;
  std::unique_ptr<SessionDescription> CreateSessionDescription(
      const xmpp::XmlElement& element) override;
  std::unique_ptr<xmpp::XmlElement> TranslateSessionDescription(
      const SessionDescription& description) override;

  // With the peer, and the XML of its description.
  base::Signal<TunnelSessionClient*, const xmpp::Jid&, const std::string&, Session*>
      SignalIncomingTunnel;

 private:
  TunnelSession* Offer(const xmpp::Jid& peer, const std::string& description,
                       base::Thread* stream_thread);
  TunnelSession* Add(Session* session, base::Thread* stream_thread);
  void Remove(const TunnelSession& tunnel);
  TunnelSession* Find(const SessionID& id) const;

  const xmpp::Jid jid_;
  SessionManager* const manager_;
  std::map<SessionID, std::unique_ptr<TunnelSession>> tunnels_;
};

}  // namespace p2p
