// The client side of one XMPP stream, without the socket: it is handed the bytes that arrive, logs
// in, offers stanzas to handlers, and writes through an output handler.
//
// An XmppClient owns it, on the XMPP thread. Handlers may call back into it; all that one outermost
// call produces leaves in one write, and a change of state is reported as that call's last act.

#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "xmpp/jid.h"
#include "xmpp/shared_stanza.h"
#include "xmpp/stanza_error.h"
#include "xmpp/xml_element.h"

namespace xmpp {

class IqResponseHandler;
class SaslHandler;
class XmppOutputHandler;
class XmppSessionHandler;

enum class XmppResult { kOk = 0, kBadArgument = 1, kBadState = 2 };

// Handlers at kPeek see every stanza. Those above are asked in this order until one takes it.
enum class HandlerLevel { kNone = 0, kPeek = 1, kSingle = 2, kSender = 3, kType = 4, kAll = 5 };

class XmppStanzaHandler {
 public:
  // True when it takes the stanza, which lasts only for the call unless it is shared.
  virtual bool HandleStanza(const XmlElement& stanza) = 0;

 protected:
  ~XmppStanzaHandler() = default;
};

// A request that waits for its answer. Its address is the request's cookie.
struct IqResponseEntry {
  std::string id;
  std::string to;
  IqResponseHandler* handler;
};

class IqResponseHandler {
 public:
  virtual void IqResponse(const IqResponseEntry* cookie, const XmlElement& response) = 0;

 protected:
  ~IqResponseHandler() = default;
};

class XmppEngine {
 public:
  enum class State {
    kNone = 0,  // A client's answer while it has no engine.
    kStart = 1,
    kOpening = 2,
    kOpen = 3,
    kClosed = 4,
  };

  enum class Error {
    kNone = 0,
    kXml = 1,
    kStream = 2,  // GetStreamError tells which.
    kVersion = 3,
    kUnauthorized = 4,
    kTls = 5,
    kAuth = 6,
    kBind = 7,
    kConnectionClosed = 8,
    kDocumentClosed = 9,
    kSocket = 10,  // The sub-code is the socket's error.
    kNetworkTimeout = 11,
    kMissingUsername = 12,
    kBindRefused = 13,
  };

  static std::unique_ptr<XmppEngine> Create();
  virtual ~XmppEngine() = default;

  // Settings. Those with a result are refused after Connect. The two handlers are borrowed.
  virtual XmppResult SetOutputHandler(XmppOutputHandler* handler) = 0;
  virtual XmppResult SetSessionHandler(XmppSessionHandler* handler) = 0;
  virtual XmppResult SetSaslHandler(std::unique_ptr<SaslHandler> handler) = 0;
  virtual XmppResult SetUser(const Jid& jid) = 0;
  virtual XmppResult SetUseTls(bool use_tls) = 0;
  // In place of the user's domain: the stream's addressee, and the name on the certificate.
  virtual XmppResult SetTlsServer(std::string_view host_name, std::string_view domain) = 0;
  virtual XmppResult SetRequestedResource(std::string_view resource) = 0;
  virtual void SetLanguage(std::string_view language) = 0;
  virtual const Jid& GetUser() const = 0;
  // False again once the server has agreed to TLS.
  virtual bool GetUseTls() const = 0;
  virtual const std::string& GetRequestedResource() const = 0;

  // The connection.
  virtual XmppResult Connect() = 0;
  virtual XmppResult HandleInput(std::string_view bytes) = 0;
  virtual XmppResult ConnectionClosed(int socket_error) = 0;
  virtual XmppResult Disconnect() = 0;

  virtual State GetState() const = 0;
  virtual bool IsEncrypted() const = 0;
  // The first error; `subcode` may be null.
  virtual Error GetError(int* subcode) const = 0;
  virtual const XmlElement* GetStreamError() const = 0;
  // Empty until the stream opens.
  virtual const Jid& FullJid() const = 0;

  // Stanzas. Those sent during the log-in wait for its end.
  virtual XmppResult AddStanzaHandler(XmppStanzaHandler* handler, HandlerLevel level) = 0;
  virtual XmppResult RemoveStanzaHandler(XmppStanzaHandler* handler) = 0;
  virtual XmppResult SendStanza(const XmlElement& stanza) = 0;
  // Refused during the log-in. The caller answers for the text being well-formed.
  virtual XmppResult SendRaw(std::string_view text) = 0;
  virtual XmppResult SendStanzaError(const XmlElement& offender, StanzaError code,
                                     std::string_view text) = 0;
  // A handler that keeps the stanza it is being offered shares it this way, rather than copying
  // it. Null for any other element.
  virtual SharedStanza ShareStanza(const XmlElement& stanza) = 0;
  // Sends a "get" or "set" that has an id; its addressee's answer goes to `handler`. `cookie` and
  // RemoveIqHandler's `handler` may be null.
  virtual XmppResult SendIq(const XmlElement& iq, IqResponseHandler* handler,
                            const IqResponseEntry** cookie) = 0;
  virtual XmppResult RemoveIqHandler(const IqResponseEntry* cookie,
                                     IqResponseHandler** handler) = 0;
  // "0", "1", "2" and so on.
  virtual std::string NextId() = 0;
};

class XmppOutputHandler {
 public:
  virtual void WriteOutput(std::string_view bytes) = 0;
  virtual void StartTls(const std::string& domain) = 0;
  virtual void CloseConnection() = 0;

 protected:
  ~XmppOutputHandler() = default;
};

class XmppSessionHandler {
 public:
  // On kClosed it may destroy the engine.
  virtual void OnStateChange(XmppEngine::State state) = 0;

 protected:
  ~XmppSessionHandler() = default;
};

}  // namespace xmpp
