// The transport whose channels find their way through NATs, and whose XML is the candidate element.
// A session owns it on the signaling thread.

#pragma once

#include "p2p/base/candidate_xml.h"
#include "p2p/base/transport.h"

namespace p2p {

class PortAllocator;

class P2PTransport : public Transport {
 public:
  // Borrows the allocator, which it uses on the worker thread.
  P2PTransport(base::Thread* signaling_thread, base::Thread* worker_thread,
               PortAllocator* allocator);
  ~P2PTransport() override;

  std::unique_ptr<xmpp::XmlElement> CreateTransportOffer() override;
  std::unique_ptr<xmpp::XmlElement> CreateTransportAnswer() override;
  bool OnTransportOffer(const xmpp::XmlElement& element) override;
  bool OnTransportAnswer(const xmpp::XmlElement& element) override;
  bool OnTransportMessage(const xmpp::XmlElement& element, const xmpp::XmlElement& stanza) override;
  bool OnTransportError(const xmpp::XmlElement& stanza, const xmpp::XmlElement& error) override;

  // False when the element was refused, and TransportError has fired.
  bool ParseCandidate(const xmpp::XmlElement& stanza, const xmpp::XmlElement& element,
                      Candidate* candidate);
  std::unique_ptr<xmpp::XmlElement> WriteCandidate(const Candidate& candidate) const override;

 protected:
  std::unique_ptr<TransportChannelImpl> CreateTransportChannel(
      const std::string& name, const std::string& session_type,
      const SessionID& session_id) override;
  void SendCandidates(XmlElements candidates) override;

 private:
  PortAllocator* const allocator_;
};

}  // namespace p2p
