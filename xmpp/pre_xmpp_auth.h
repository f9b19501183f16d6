// An authentication that runs before the connection is made, and then serves as its SASL handler.
// The XmppClient that is given one owns it, on the XMPP thread.

#pragma once

#include <string>

#include "base/net/socket_address.h"
#include "base/text/crypt_string.h"
#include "base/thread/signal.h"
#include "xmpp/jid.h"
#include "xmpp/sasl_handler.h"

namespace xmpp {

// What the user must solve before the account may be used.
struct CaptchaChallenge {
  bool needed = false;
  std::string token;
  std::string image_url;
};

class PreXmppAuth : public SaslHandler {
 public:
  virtual void StartPreXmppAuth(const Jid& user, const base::SocketAddress& server,
                                const base::CryptString& password,
                                const std::string& auth_cookie) = 0;

  virtual bool IsAuthDone() const = 0;
  virtual bool IsAuthorized() const = 0;
  virtual bool HadError() const = 0;
  virtual int GetError() const = 0;
  virtual CaptchaChallenge GetCaptchaChallenge() const = 0;
  virtual std::string GetAuthCookie() const = 0;

  base::Signal<> SignalAuthDone;
};

// Is done at once: it succeeds when the settings already hold a cookie.
class XmppAuth : public PreXmppAuth {
 public:
  void StartPreXmppAuth(const Jid& user, const base::SocketAddress& server,
                        const base::CryptString& password, const std::string& auth_cookie) override;

  bool IsAuthDone() const override { return done_; }
  bool IsAuthorized() const override { return !error_; }
  bool HadError() const override { return error_; }
  int GetError() const override { return 0; }
  CaptchaChallenge GetCaptchaChallenge() const override { return {}; }
  std::string GetAuthCookie() const override { return auth_cookie_; }

  std::string ChooseBestSaslMechanism(std::span<const std::string> offered,
                                      bool encrypted) override;
  std::unique_ptr<SaslMechanism> CreateSaslMechanism(std::string_view name) override;

 private:
  Jid user_;
  base::CryptString password_;
  std::string auth_cookie_;
  bool done_ = false;
  bool error_ = false;
};

}  // namespace xmpp
