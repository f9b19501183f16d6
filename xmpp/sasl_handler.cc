#include "xmpp/sasl_handler.h"

#include "base/text/base64.h"
#include "xmpp/constants.h"

namespace xmpp {

std::unique_ptr<XmlElement> SaslMechanism::StartSaslAuth() {
  return std::make_unique<XmlElement>(QN_SASL_AUTH, kDeclareNamespace);
}

std::unique_ptr<XmlElement> SaslMechanism::HandleSaslChallenge(const XmlElement& /*challenge*/) {
  return std::make_unique<XmlElement>(QN_SASL_ABORT, kDeclareNamespace);
}

std::unique_ptr<XmlElement> SaslMechanism::MakeAuth(std::string_view credentials) const {
  auto auth = std::make_unique<XmlElement>(QN_SASL_AUTH, kDeclareNamespace);
  auth->AddAttr(QN_MECHANISM, GetMechanismName()).AddText(base::Base64::Encode(credentials));
  return auth;
}

}  // namespace xmpp
