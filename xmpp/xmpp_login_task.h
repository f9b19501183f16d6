// The log-in of one engine: stream header, STARTTLS, SASL, resource binding and session. The engine
// owns it and steps it with each element that arrives; it is not a base::Task.

#pragma once

#include <memory>
#include <string>
#include <vector>

#include "xmpp/sasl_handler.h"
#include "xmpp/xmpp_engine.h"

namespace xmpp {

class XmppEngineImpl;

class XmppLoginTask {
 public:
  explicit XmppLoginTask(XmppEngineImpl* engine) : engine_(*engine) {}

  // Opens a stream: the first, and a new one after TLS and after SASL.
  void Start();
  void IncomingStanza(const XmlElement& element, bool is_header);
  // Holds a copy back until the session stands.
  void QueueStanza(const XmlElement& stanza) { queue_.push_back(stanza); }
  // With success or without.
  bool IsDone() const { return awaited_ == Awaited::kNothing; }

 private:
  enum class Awaited { kHeader, kFeatures, kProceed, kSaslAnswer, kBind, kSession, kNothing };

  void OnHeader(const XmlElement& header, bool is_header);
  void OnFeatures(const XmlElement& features);
  void RequestTls(const XmlElement& features);
  void OnTlsAnswer(const XmlElement& answer);
  void Authenticate(const XmlElement& features);
  void OnSaslAnswer(const XmlElement& answer);
  void SendSasl(const std::unique_ptr<XmlElement>& element);
  void RequestBind(const XmlElement& features);
  void OnBindAnswer(const XmlElement& answer);
  void OnSessionAnswer(const XmlElement& answer);

  void SendRequest(XmlElement payload, Awaited answer);
  bool AnswersRequest(const XmlElement& stanza) const;
  void Fail(XmppEngine::Error error);

  XmppEngineImpl& engine_;
  Awaited awaited_ = Awaited::kHeader;
  bool authenticated_ = false;
  std::unique_ptr<SaslMechanism> mechanism_;
  std::string request_id_;
  Jid full_jid_;
  std::vector<XmlElement> queue_;
};

}  // namespace xmpp
