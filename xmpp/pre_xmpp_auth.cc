#include "xmpp/pre_xmpp_auth.h"

#include <algorithm>

#include "xmpp/sasl_mechanisms.h"

namespace xmpp {
namespace {

constexpr char kTokenMechanism[] = "X-DADEV-TOKEN";
constexpr const char* kByPreference[] = {kTokenMechanism, "X-DADEV-COOKIE",
                                         SaslPlainMechanism::kName};

}  // namespace

void XmppAuth::StartPreXmppAuth(const Jid& user, const base::SocketAddress& /*server*/,
                                const base::CryptString& password, const std::string& auth_cookie) {
  user_ = user;
  password_ = password;
  auth_cookie_ = auth_cookie;
  done_ = true;
  error_ = auth_cookie.empty();
  SignalAuthDone();
}

std::string XmppAuth::ChooseBestSaslMechanism(std::span<const std::string> offered,
                                              bool /*encrypted*/) {
  for (const char* name : kByPreference) {
    if (std::find(offered.begin(), offered.end(), name) != offered.end()) return name;
  }
  return {};
}

std::unique_ptr<SaslMechanism> XmppAuth::CreateSaslMechanism(std::string_view name) {
  if (name == kTokenMechanism) {
    return std::make_unique<SaslCookieMechanism>(name, user_.Str(), auth_cookie_);
  }
  if (name == SaslPlainMechanism::kName) {
    return std::make_unique<SaslPlainMechanism>(user_, password_);
  }
  return nullptr;
}

}  // namespace xmpp
