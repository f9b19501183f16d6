// One peer-to-peer session, negotiated over XMPP: its state machine, its transport and its named
// channels. session.cc holds what this side does, session_incoming.cc what the peer asks for.
//
// The SessionManager owns it, on the signaling thread. A session that has ended is deleted from a
// later message, never inside one of its own operations, and STATE_DEINIT is the last that its
// listeners hear.

#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "base/thread/signal.h"
#include "base/thread/timer.h"
#include "p2p/base/session_id.h"
#include "p2p/base/transport.h"
#include "session/session_client.h"

namespace p2p {

class SessionManager;
class TransportChannelProxy;

class Session : public base::HasSlots {
 public:
  enum State {
    STATE_INIT = 0,
    STATE_SENTINITIATE = 1,
    STATE_RECEIVEDINITIATE = 2,
    STATE_SENTACCEPT = 3,
    STATE_RECEIVEDPARTIALACCEPT = 4,  // Only one of "accept" and "transport-accept". Not signalled.
    STATE_RECEIVEDACCEPT = 5,
    STATE_SENTMODIFY = 6,
    STATE_RECEIVEDMODIFY = 7,
    STATE_SENTREJECT = 8,
    STATE_RECEIVEDREJECT = 9,
    STATE_SENTREDIRECT = 10,
    STATE_SENTTERMINATE = 11,
    STATE_RECEIVEDTERMINATE = 12,
    STATE_INPROGRESS = 13,
    STATE_DEINIT = 14,
  };

  enum Error {
    ERROR_NONE = 0,
    ERROR_TIME = 1,      // The transport did not become writable in time.
    ERROR_RESPONSE = 2,  // The peer answered a message with an error, or not at all.
  };

  Session(SessionManager* manager, std::string name, SessionID id, std::string session_type,
          SessionClient* client);
  ~Session() override;

  // Each gives false, and does nothing, in a state that does not allow it.
  bool Initiate(const std::string& to, XmlElements extra,
                std::unique_ptr<SessionDescription> description);
  bool Accept(std::unique_ptr<SessionDescription> description);
  bool Reject(XmlElements elements = {});
  bool Redirect(const std::string& target);
  bool Terminate(XmlElements elements = {});

  void SendInfoMessage(XmlElements elements);

  // Usable at once; it carries packets when a transport has been agreed on and has found a path.
  // An earlier channel of the same name is destroyed.
  TransportChannel* CreateChannel(const std::string& name);
  TransportChannel* GetChannel(const std::string& name) const;
  TransportChannelImpl* GetChannelImpl(const std::string& name) const;
  void DestroyChannel(TransportChannel* channel);
  // A working channel without a proxy. Null before the transport exists.
  TransportChannelImpl* CreateP2PChannel(const std::string& name);

  SessionManager* session_manager() const { return manager_; }
  State state() const { return state_; }
  Error error() const { return error_; }
  const SessionID& id() const { return id_; }
  const std::string& session_type() const { return session_type_; }
  // The JIDs of the two sides.
  const std::string& name() const { return name_; }
  const std::string& remote_name() const { return remote_name_; }
  bool initiator() const { return initiator_; }
  // Null once the client has been removed from the manager.
  SessionClient* client() const { return client_; }
  const SessionDescription* description() const { return description_.get(); }
  const SessionDescription* remote_description() const { return remote_description_.get(); }
  int remote_protocol_version() const { return remote_protocol_version_; }
  // Null until one has been chosen.
  Transport* transport() const { return transport_chosen_ ? transport_.get() : nullptr; }
  // What the peer sent along with its "reject" or "terminate".
  const XmlElements& GetRejectElements() const { return reject_elements_; }
  const XmlElements& GetTerminateElements() const { return terminate_elements_; }

  base::Signal<Session*, State> StateChanged;
  base::Signal<Session*, Error> ErrorChanged;
  // Our "terminate" is about to go out, whoever asked for it. A slot may send a last info message.
  base::Signal<Session*> Terminating;
  base::Signal<Session*, const XmlElements&> InfoMessage;
  // The peer does not know our channel of this name.
  base::Signal<Session*, const std::string&> ChannelGone;

 private:
  friend class SessionManager;
  using XmlElement = xmpp::XmlElement;

  // For the manager.
  void OnIncomingMessage(const XmlElement& stanza);
  bool ChooseTransport(const XmlElement& stanza);
  void OnFailedSend(const XmlElement& sent, const XmlElement& error_stanza);
  void OnSignalingReady();

  base::Signal<Session*> SignalingRequested;
  base::Signal<Session*, const XmlElement&> OutgoingMessage;
  // A refusal: the stanza, the condition, the error's type, a text, and an extra element or null.
  base::Signal<Session*, const XmlElement&, const xmpp::QName&, const std::string&,
               const std::string&, const XmlElement*>
      ErrorMessage;

  void SetState(State state);
  void AdvanceState();
  void SetError(Error error);
  void SendSessionMessage(std::string_view type, XmlElements elements);
  XmlElements WriteDescription() const;
  void SendAcknowledgementMessage(const XmlElement& stanza);
  void SendAccept();

  void CreateTransports();
  Transport* GetTransport(std::string_view ns) const;
  void SetTransport();
  void ConnectDefaultTransportChannels(bool create);
  void BindChannel(TransportChannelProxy& proxy);
  std::unique_ptr<XmlElement> AddTransportAttributes(std::unique_ptr<XmlElement> element) const;
  void OnTransportWritable(Transport* transport);
  void OnTransportSendMessage(Transport* transport, XmlElements& elements);

  // True asks for an acknowledgement; a handler that refuses has sent the error answer.
  bool OnInitiateMessage(const XmlElement& stanza, const XmlElement& session);
  bool OnAcceptMessage(const XmlElement& stanza, const XmlElement& session);
  bool OnRejectMessage(const XmlElement& stanza, const XmlElement& session);
  bool OnRedirectMessage(const XmlElement& stanza, const XmlElement& session);
  bool OnInfoMessage(const XmlElement& stanza, const XmlElement& session);
  bool OnTransportAcceptMessage(const XmlElement& stanza, const XmlElement& session);
  bool OnTransportInfoMessage(const XmlElement& stanza, const XmlElement& session);
  bool OnTerminateMessage(const XmlElement& stanza, const XmlElement& session);
  bool OnCandidatesMessage(const XmlElement& stanza, const XmlElement& session);

  // Always false.
  bool Refuse(const XmlElement& stanza, const xmpp::QName& condition, const std::string& text);
  bool CheckState(const XmlElement& stanza, bool allowed);
  const XmlElement* FindRequiredElement(const XmlElement& stanza, const XmlElement& parent,
                                        const xmpp::QName& name);
  bool FindRequiredAttribute(const XmlElement& stanza, const XmlElement& element,
                             const xmpp::QName& name, std::string* value);
  bool FindRemoteSessionDescription(const XmlElement& stanza, const XmlElement& session);

  bool AwaitsAnswer() const;
  void OnAnswer();
  bool IsOurTransport(const XmlElement& element) const;
  void ReadTransportAttributes(const XmlElement& element);
  void RecordStatistics() const;

  SessionManager* const manager_;
  const std::string name_;
  const SessionID id_;
  const std::string session_type_;
  SessionClient* client_;

  State state_ = STATE_INIT;
  Error error_ = ERROR_NONE;
  bool initiator_ = false;
  bool accept_received_ = false;
  std::string remote_name_;
  std::string remote_carrier_;
  int remote_protocol_version_ = 0;
  std::unique_ptr<SessionDescription> description_;
  std::unique_ptr<SessionDescription> remote_description_;
  XmlElements reject_elements_;
  XmlElements terminate_elements_;

  // There is one type of transport, so one object is first the offer and then the choice.
  std::unique_ptr<Transport> transport_;
  bool transport_chosen_ = false;
  std::map<std::string, std::unique_ptr<TransportChannelProxy>> channels_;
  // The peer negotiates no transport, and knows candidates only in "candidates" messages.
  bool compatibility_mode_ = false;
  // What went out before we could know that.
  XmlElements saved_candidates_;

  base::Timer watchdog_;
  base::MessageHandler later_;
};

}  // namespace p2p
