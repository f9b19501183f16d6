// The SASL mechanisms that we speak, and the handlers that insist on one of them.

#pragma once

#include <algorithm>
#include <string>
#include <utility>

#include "base/text/crypt_string.h"
#include "xmpp/jid.h"
#include "xmpp/sasl_handler.h"

namespace xmpp {

// RFC 4616: the user's node and password.
class SaslPlainMechanism : public SaslMechanism {
 public:
  static constexpr char kName[] = "PLAIN";

  SaslPlainMechanism(Jid user, const base::CryptString& password)
      : user_(std::move(user)), password_(password) {}

  std::string GetMechanismName() const override { return kName; }
  std::unique_ptr<XmlElement> StartSaslAuth() override;

 private:
  const Jid user_;
  const base::CryptString password_;
};

// Single sign-on: only the account's name, which the server has its own way of trusting.
class SaslSsoMechanism : public SaslMechanism {
 public:
  static constexpr char kName[] = "TAMU-SSO";

  SaslSsoMechanism(Jid user, const base::CryptString& /*password*/) : user_(std::move(user)) {}

  std::string GetMechanismName() const override { return kName; }
  std::unique_ptr<XmlElement> StartSaslAuth() override;

 private:
  const Jid user_;
};

// A user name and a cookie that was issued beforehand.
class SaslCookieMechanism : public SaslMechanism {
 public:
  SaslCookieMechanism(std::string_view name, std::string_view user, std::string_view cookie)
      : name_(name), user_(user), cookie_(cookie) {}

  std::string GetMechanismName() const override { return name_; }
  std::unique_ptr<XmlElement> StartSaslAuth() override;

 private:
  const std::string name_;
  const std::string user_;
  const std::string cookie_;
};

// Never falls back to another mechanism. Without `allow_plain` it needs an encrypted stream.
template <typename Mechanism>
class SingleSaslHandler : public SaslHandler {
 public:
  SingleSaslHandler(Jid user, const base::CryptString& password, bool allow_plain)
      : user_(std::move(user)), password_(password), allow_plain_(allow_plain) {}

  std::string ChooseBestSaslMechanism(std::span<const std::string> offered,
                                      bool encrypted) override {
    if (!encrypted && !allow_plain_) return {};
    const auto found = std::find(offered.begin(), offered.end(), Mechanism::kName);
    return found == offered.end() ? std::string() : *found;
  }

  std::unique_ptr<SaslMechanism> CreateSaslMechanism(std::string_view name) override {
    if (name != Mechanism::kName) return nullptr;
    return std::make_unique<Mechanism>(user_, password_);
  }

 private:
  const Jid user_;
  const base::CryptString password_;
  const bool allow_plain_;
};

using PlainSaslHandler = SingleSaslHandler<SaslPlainMechanism>;
using SsoSaslHandler = SingleSaslHandler<SaslSsoMechanism>;

}  // namespace xmpp
