// Owns every session, and knows the client of each type of session. All session stanzas come in and
// go out through it, and it lets none reach a session unless it is from that session's peer.
// Anyone may offer a session, so it turns away, unseen by any client, an offer beyond a few from
// one account, or beyond many in all, that wait for the host's answer.
//
// The front end owns it. It belongs to the signaling thread.

#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "base/thread/signal.h"
#include "base/thread/thread.h"
#include "p2p/base/port_allocator.h"
#include "session/session.h"
#include "xmpp/jid.h"

namespace p2p {

class SessionManager : public base::HasSlots {
 public:
  // Borrows all three. A null thread stands for the caller's current one.
  SessionManager(PortAllocator* allocator, base::Thread* worker_thread,
                 base::Thread* signaling_thread);
  ~SessionManager() override;

  // Borrows the client until it is removed or replaced. Its sessions stay, without a client.
  void AddClient(const std::string& session_type, SessionClient* client);
  void RemoveClient(const std::string& session_type);
  SessionClient* GetClient(std::string_view session_type) const;

  // Null when the type has no client or the key is taken.
  Session* CreateSession(const std::string& name, const std::string& session_type);
  Session* CreateSession(const std::string& name, const SessionID& id,
                         const std::string& session_type, bool received_initiate);
  Session* GetSession(const SessionID& id) const;
  // Neither of these two may be called from inside a session's signal.
  void DestroySession(Session* session);
  void TerminateAll();

  static bool IsSessionMessage(const xmpp::XmlElement& stanza);
  void OnIncomingMessage(const xmpp::XmlElement& stanza);
  void OnIncomingResponse(const xmpp::XmlElement& /*sent*/, const xmpp::XmlElement& /*result*/) {}
  // `error` is null when the peer did not answer.
  void OnFailedSend(const xmpp::XmlElement& sent, const xmpp::XmlElement* error);
  void OnSignalingReady();

  static xmpp::XmlElement CreateErrorMessage(const xmpp::XmlElement& stanza,
                                             const xmpp::QName& condition, const std::string& type,
                                             const std::string& text,
                                             const xmpp::XmlElement* extra);
  void SendErrorMessage(const xmpp::XmlElement& stanza, const xmpp::QName& condition,
                        const std::string& type, const std::string& text,
                        const xmpp::XmlElement* extra);

  PortAllocator* allocator() const { return allocator_; }
  base::Thread* signaling_thread() const { return signaling_thread_; }
  base::Thread* worker_thread() const { return worker_thread_; }
  // For how many seconds a session's transport may stay without a path.
  int session_timeout() const { return kSessionTimeoutSeconds; }
  int session_timeout_ms() const { return session_timeout() * 1000; }
  // The local network carrier, which every offer and answer names.
  std::string carrier() const;

  base::Signal<Session*, bool /*received_initiate*/> SessionCreated;
  base::Signal<Session*> SessionDestroyed;
  base::Signal<const xmpp::XmlElement&> OutgoingMessage;
  base::Signal<> SignalingRequested;
  // The manager is going, and its sessions have gone. Whoever points at it lets go now.
  base::Signal<> Destroyed;

 private:
  static constexpr int kSessionTimeoutSeconds = 170;
  // Each offer waits for the host's answer with what it brought. The engine offers one file at a
  // time, so a friend's selection of files comes as several.
  static constexpr size_t kMaxUnansweredPerAccount = 8;
  static constexpr size_t kMaxUnanswered = 64;

  // `peer` names the attribute that holds the other side: "from" or "to".
  Session* FindSessionForStanza(const xmpp::XmlElement& stanza, const xmpp::QName& peer) const;
  std::string FindSessionType(const xmpp::XmlElement& session) const;
  void OnInitiateMessage(const xmpp::XmlElement& stanza, const xmpp::XmlElement& element);
  bool HasRoomForOffer(const xmpp::Jid& sender) const;
  // Ends an offer at once, as a session would that refused it on sight, but without making one.
  void TurnAway(const xmpp::XmlElement& stanza, const SessionID& id);
  void SendBadRequest(const xmpp::XmlElement& stanza, const std::string& text);

  PortAllocator* const allocator_;
  base::Thread* const worker_thread_;
  base::Thread* const signaling_thread_;
  std::map<std::string, SessionClient*, std::less<>> clients_;
  std::map<SessionID, std::unique_ptr<Session>> sessions_;
};

}  // namespace p2p
