// The platform's client side of one Negotiate or NTLM exchange. It belongs to one caller's thread.

#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace base {

enum class SecurityPackage { kNegotiate, kNtlm };

// Borrowed for the length of one call, so that the password is not copied.
struct SecurityIdentity {
  std::string_view domain;
  std::string_view user;
  std::string_view password;
};

class SecurityContext {
 public:
  // `target` has the form "HTTP/host:port". Without an identity the credentials of the logon
  // session serve. Null when there are no usable credentials.
  static std::unique_ptr<SecurityContext> Create(SecurityPackage package, const std::string& target,
                                                 const SecurityIdentity* identity);

  virtual ~SecurityContext() = default;

  // Answers the peer's token, which is empty on the first leg.
  virtual bool Step(std::string_view peer_token, std::string* token) = 0;

  // Finishes the token of the last step, for a provider that asks for that.
  virtual bool Complete(std::string* /*token*/) { return true; }
};

}  // namespace base
