#include "xmpp/xmpp_login_task.h"

#include <utility>

#include "xmpp/constants.h"
#include "xmpp/xmpp_engine_impl.h"

namespace xmpp {
namespace {

using Error = XmppEngine::Error;

constexpr char kNotAllowedCode[] = "405";

Error BindError(const XmlElement& answer) {
  const XmlElement* error = answer.FirstNamed(QN_ERROR);
  const bool refused =
      answer.Attr(QN_TYPE) == STR_ERROR && error && error->Attr(QN_CODE) == kNotAllowedCode;
  return refused ? Error::kBindRefused : Error::kBind;
}

}  // namespace

void XmppLoginTask::Start() {
  engine_.RestartStream();
  awaited_ = Awaited::kHeader;
}

void XmppLoginTask::IncomingStanza(const XmlElement& element, bool is_header) {
  switch (awaited_) {
    case Awaited::kHeader:
      return OnHeader(element, is_header);
    case Awaited::kFeatures:
      return OnFeatures(element);
    case Awaited::kProceed:
      return OnTlsAnswer(element);
    case Awaited::kSaslAnswer:
      return OnSaslAnswer(element);
    case Awaited::kBind:
      return OnBindAnswer(element);
    case Awaited::kSession:
      return OnSessionAnswer(element);
    case Awaited::kNothing:
      return;
  }
}

void XmppLoginTask::OnHeader(const XmlElement& header, bool is_header) {
  if (!is_header || header.Name() != QN_STREAM_STREAM || header.Attr(QN_XMLNS) != NS_CLIENT ||
      header.Attr(QN_VERSION) != STR_STREAM_VERSION || !header.HasAttr(QN_ID)) {
    return Fail(Error::kVersion);
  }
  awaited_ = Awaited::kFeatures;
}

void XmppLoginTask::OnFeatures(const XmlElement& features) {
  if (features.Name() != QN_STREAM_FEATURES) return Fail(Error::kVersion);
  if (engine_.GetUseTls()) return RequestTls(features);
  if (!authenticated_) return Authenticate(features);
  RequestBind(features);
}

void XmppLoginTask::RequestTls(const XmlElement& features) {
  if (!features.FirstNamed(QN_TLS_STARTTLS)) return Fail(Error::kTls);
  engine_.Write(XmlElement(QN_TLS_STARTTLS, kDeclareNamespace));
  awaited_ = Awaited::kProceed;
}

void XmppLoginTask::OnTlsAnswer(const XmlElement& answer) {
  if (answer.Name() != QN_TLS_PROCEED) return Fail(Error::kTls);
  engine_.StartTls();
  Start();
}

void XmppLoginTask::Authenticate(const XmlElement& features) {
  const XmlElement* mechanisms = features.FirstNamed(QN_SASL_MECHANISMS);
  SaslHandler* handler = engine_.sasl_handler_.get();
  if (!mechanisms || !handler) return Fail(Error::kAuth);

  std::vector<std::string> offered;
  for (const XmlElement& mechanism : mechanisms->Elements(QN_SASL_MECHANISM)) {
    offered.push_back(mechanism.BodyText());
  }
  const std::string choice = handler->ChooseBestSaslMechanism(offered, engine_.IsEncrypted());
  if (choice.empty()) return Fail(Error::kAuth);
  mechanism_ = handler->CreateSaslMechanism(choice);
  if (!mechanism_) return Fail(Error::kAuth);
  SendSasl(mechanism_->StartSaslAuth());
}

void XmppLoginTask::OnSaslAnswer(const XmlElement& answer) {
  if (answer.Name().Namespace() != NS_SASL) return Fail(Error::kAuth);
  if (answer.Name() == QN_SASL_CHALLENGE) return SendSasl(mechanism_->HandleSaslChallenge(answer));
  if (answer.Name() != QN_SASL_SUCCESS) {
    return Fail(answer.FirstNamed(QN_MISSING_USERNAME) ? Error::kMissingUsername
                                                       : Error::kUnauthorized);
  }
  authenticated_ = true;
  Start();
}

void XmppLoginTask::SendSasl(const std::unique_ptr<XmlElement>& element) {
  if (!element) return Fail(Error::kAuth);
  engine_.Write(*element);
  awaited_ = Awaited::kSaslAnswer;
}

void XmppLoginTask::RequestBind(const XmlElement& features) {
  if (!features.FirstNamed(QN_BIND_BIND) || !features.FirstNamed(QN_SESSION)) {
    return Fail(Error::kBind);
  }
  XmlElement bind(QN_BIND_BIND, kDeclareNamespace);
  const std::string& resource = engine_.GetRequestedResource();
  if (!resource.empty()) bind.AddTextChild(QN_BIND_RESOURCE, resource);
  SendRequest(std::move(bind), Awaited::kBind);
}

void XmppLoginTask::OnBindAnswer(const XmlElement& answer) {
  if (!AnswersRequest(answer)) return;
  if (answer.Attr(QN_TYPE) != STR_RESULT || answer.FirstElementName() != QN_BIND_BIND) {
    return Fail(BindError(answer));
  }
  full_jid_ = Jid(answer.FirstElement()->TextNamed(QN_BIND_JID));
  if (!full_jid_.IsFull()) return Fail(Error::kBind);
  SendRequest(XmlElement(QN_SESSION, kDeclareNamespace), Awaited::kSession);
}

void XmppLoginTask::OnSessionAnswer(const XmlElement& answer) {
  if (!AnswersRequest(answer)) return;
  if (answer.Attr(QN_TYPE) != STR_RESULT) return Fail(Error::kBind);
  engine_.Open(full_jid_);
  for (const XmlElement& stanza : queue_) engine_.Write(stanza);
  awaited_ = Awaited::kNothing;
}

void XmppLoginTask::SendRequest(XmlElement payload, Awaited answer) {
  request_id_ = engine_.NextId();
  XmlElement iq(QN_IQ);
  iq.AddAttr(QN_TYPE, STR_SET).AddAttr(QN_ID, request_id_).AddElement(std::move(payload));
  engine_.Write(iq);
  awaited_ = answer;
}

bool XmppLoginTask::AnswersRequest(const XmlElement& stanza) const {
  const std::string& type = stanza.Attr(QN_TYPE);
  return stanza.Name() == QN_IQ && stanza.Attr(QN_ID) == request_id_ && type != STR_GET &&
         type != STR_SET;
}

void XmppLoginTask::Fail(Error error) {
  awaited_ = Awaited::kNothing;
  engine_.RaiseError(error);
}

}  // namespace xmpp
