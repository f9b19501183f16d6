// Owns a session's working channels of one kind. It stands between the session, which speaks XML on
// the signaling thread, and the channels, which speak packets on the worker thread.
//
// The session owns it. Its operations and all its signals belong to the signaling thread; the two
// threads may be one. A subclass calls DestroyAllChannels in its destructor.

#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/net/name_lookup.h"
#include "base/thread/signal.h"
#include "base/thread/thread.h"
#include "p2p/base/transport_channel_impl.h"
#include "xmpp/xml_element.h"

namespace p2p {

using XmlElements = std::vector<std::unique_ptr<xmpp::XmlElement>>;

class Transport {
 public:
  // `type` is the transport's namespace.
  Transport(base::Thread* signaling_thread, base::Thread* worker_thread, std::string type);
  virtual ~Transport();

  virtual std::unique_ptr<xmpp::XmlElement> CreateTransportOffer() = 0;
  virtual std::unique_ptr<xmpp::XmlElement> CreateTransportAnswer() = 0;
  // Whether the peer's transport element is acceptable.
  virtual bool OnTransportOffer(const xmpp::XmlElement& element) = 0;
  virtual bool OnTransportAnswer(const xmpp::XmlElement& element) = 0;
  // False when the element was refused, and TransportError has fired.
  virtual bool OnTransportMessage(const xmpp::XmlElement& element,
                                  const xmpp::XmlElement& stanza) = 0;
  // The peer's answer to one of our transport messages. False when it is fatal to the session.
  virtual bool OnTransportError(const xmpp::XmlElement& stanza, const xmpp::XmlElement& error) = 0;

  const std::string& type() const { return type_; }
  // Whether any channel is.
  bool readable() const { return readable_; }
  bool writable() const { return writable_; }

  // These wait for the worker thread. A new channel replaces one of the same name.
  TransportChannelImpl* CreateChannel(const std::string& name, const std::string& session_type,
                                      const SessionID& session_id);
  void DestroyChannel(const std::string& name);
  void DestroyAllChannels();
  // Runs `function` on the spot once the worker has stopped.
  void RunOnWorker(const std::function<void()>& function);

  // These are posted to the worker thread.
  void ConnectChannels();
  // Candidates whose names are still being looked up are dropped with the rest.
  void ResetChannels();
  void OnSignalingReady();
  // For the channel that the candidate names. One that gives a host name joins once the name is
  // known and its address has passed the checks of VerifyCandidate; else it is dropped, and so is
  // one that comes while base::NameLookup::kMaxPending names are being looked up.
  void OnRemoteCandidate(Candidate candidate);

  // Any thread may ask.
  bool connect_requested() const { return connect_requested_; }
  bool HasChannels() const;
  TransportChannelImpl* GetChannel(const std::string& name) const;
  bool HasChannel(const std::string& name) const { return GetChannel(name) != nullptr; }

  base::Signal<Transport*> ReadableChanged;
  base::Signal<Transport*> WritableChanged;
  // Connecting began, or the first channel came or the last one went while connecting.
  base::Signal<Transport*> Connecting;
  base::Signal<Transport*> SignalingRequested;
  // Elements for the peer. The receiver may take them.
  base::Signal<Transport*, XmlElements&> TransportMessage;
  // A refusal: the stanza, the condition, the error's type, a text, and an extra element or null.
  base::Signal<Transport*, const xmpp::XmlElement&, const xmpp::QName&, const std::string&,
               const std::string&, const xmpp::XmlElement*>
      TransportError;
  // The peer does not know the channel of this name.
  base::Signal<Transport*, const std::string&> ChannelGone;

 protected:
  // These two run on the worker thread.
  virtual std::unique_ptr<TransportChannelImpl> CreateTransportChannel(
      const std::string& name, const std::string& session_type, const SessionID& session_id) = 0;
  virtual void DestroyTransportChannel(std::unique_ptr<TransportChannelImpl> channel);

  virtual void OnTransportSignalingReady() {}
  virtual std::unique_ptr<xmpp::XmlElement> WriteCandidate(const Candidate& candidate) const = 0;
  // Gives each candidate a transport element of its own.
  virtual void SendCandidates(XmlElements candidates);

  // An empty "transport" element that declares this transport's namespace.
  std::unique_ptr<xmpp::XmlElement> MakeTransportElement() const;
  // Reads the address of a candidate element, and refuses one that a peer must not send us to. A
  // host name is checked only once it has been looked up.
  bool VerifyCandidate(const xmpp::XmlElement& stanza, const xmpp::XmlElement& element,
                       base::SocketAddress* address);
  // Always false.
  bool BadRequest(const xmpp::XmlElement& stanza, const std::string& text,
                  const xmpp::XmlElement* extra = nullptr);

 private:
  using ChannelMap = std::map<std::string, std::unique_ptr<TransportChannelImpl>>;

  // On the worker thread.
  void AddChannel(std::unique_ptr<TransportChannelImpl> owned);
  void RemoveChannel(const std::string& name);
  std::vector<std::string> ChannelNames() const;
  void CallChannels(void (TransportChannelImpl::*operation)());
  void StartConnecting();
  void OnCandidateReady(const Candidate& candidate);
  void PostToSignaling(void (Transport::*operation)());

  // On the signaling thread.
  bool AnyChannel(bool (TransportChannel::*state)() const) const;
  void UpdateReadable();
  void UpdateWritable();
  void FireConnecting() { Connecting(this); }
  void FireSignalingRequested() { SignalingRequested(this); }
  void SendReadyCandidates();
  void PostCandidate(Candidate candidate);

  base::Thread* const signaling_thread_;
  base::Thread* const worker_thread_;
  const std::string type_;
  bool readable_ = false;
  bool writable_ = false;
  std::atomic<bool> connect_requested_ = false;

  base::MessageHandler signaling_calls_;
  base::MessageHandler worker_calls_;
  base::HasSlots worker_slots_;
  base::NameLookup names_;

  // Never held during a call to a channel. Only the worker changes the map.
  mutable std::mutex mutex_;
  ChannelMap channels_;
  std::vector<Candidate> ready_candidates_;
};

}  // namespace p2p
