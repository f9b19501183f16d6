#include "xmpp/sasl_mechanisms.h"

namespace xmpp {
namespace {

constexpr std::string_view kSeparator("\0", 1);

}  // namespace

std::unique_ptr<XmlElement> SaslPlainMechanism::StartSaslAuth() {
  base::WipedBuffer credentials;
  credentials.Append(kSeparator);
  credentials.Append(user_.Node());
  credentials.Append(kSeparator);
  credentials.Append(password_);
  return MakeAuth(credentials.view());
}

std::unique_ptr<XmlElement> SaslSsoMechanism::StartSaslAuth() {
  return MakeAuth(user_.Node() + '@' + user_.Domain());
}

std::unique_ptr<XmlElement> SaslCookieMechanism::StartSaslAuth() {
  return MakeAuth('\0' + user_ + '\0' + cookie_);
}

}  // namespace xmpp
