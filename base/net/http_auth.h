// Answers HTTP authentication challenges: Basic, Digest, Negotiate and NTLM. It sends nothing
// itself and runs on the caller's thread.

#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/net/security_context.h"
#include "base/net/socket_address.h"
#include "base/text/crypt_string.h"

namespace base {

// What one exchange remembers from challenge to challenge. The caller owns it.
struct HttpAuthContext {
  explicit HttpAuthContext(std::string_view scheme) : auth_method(scheme) {}
  virtual ~HttpAuthContext() = default;

  const std::string auth_method;  // As the peer wrote it.
};

struct NegotiateAuthContext : HttpAuthContext {
  using HttpAuthContext::HttpAuthContext;

  std::unique_ptr<SecurityContext> security;
  int steps = 0;                      // Legs answered after the first.
  bool explicit_credentials = false;  // Rather than those of the logon session.
};

enum class HttpAuthResult {
  kResponse = 0,
  kIgnore = 1,       // This challenge cannot be used; try the next.
  kCredentials = 2,  // None were given, or they have been refused.
  kError = 3,
};

// `challenge` is the value of a "Proxy-Authenticate" or "WWW-Authenticate" header, and `response`
// that of the matching authorization header. `context` is null at the first challenge of an
// exchange. `auth_method` gets the challenge's scheme.
HttpAuthResult HttpAuthenticate(std::string_view challenge, const SocketAddress& server,
                                std::string_view method, std::string_view uri,
                                std::string_view username, const CryptString& password,
                                std::unique_ptr<HttpAuthContext>* context, std::string* response,
                                std::string* auth_method);

// The "response" value of RFC 2617: for the quality of protection "auth" with a `cnonce`, and in
// the older form without.
std::string HttpDigest(std::string_view method, std::string_view uri, std::string_view username,
                       const CryptString& password, std::string_view realm, std::string_view nonce,
                       const std::optional<std::string>& cnonce);

}  // namespace base
