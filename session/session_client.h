// What a type of session implements: its description's XML, and what happens when a session of the
// type comes and goes. A client is called on the signaling thread; the session manager borrows it.

#pragma once

#include <memory>

#include "xmpp/xml_element.h"

namespace p2p {

class Session;

// What a session is about. Each client has its own kind.
class SessionDescription {
 public:
  virtual ~SessionDescription() = default;
};

class SessionClient {
 public:
  virtual void OnSessionCreate(Session* session, bool received_initiate) = 0;
  virtual void OnSessionDestroy(Session* session) = 0;

  // Reads the peer's description. Null refuses it.
  virtual std::unique_ptr<SessionDescription> CreateSessionDescription(
      const xmpp::XmlElement& element) = 0;
  virtual std::unique_ptr<xmpp::XmlElement> TranslateSessionDescription(
      const SessionDescription& description) = 0;

  virtual ~SessionClient() = default;
};

}  // namespace p2p
