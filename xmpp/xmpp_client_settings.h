// All that one log-in needs. A plain value, copied from the host's thread to the XMPP thread.

#pragma once

#include <string>

#include "base/net/proxy_info.h"
#include "base/net/socket_address.h"
#include "base/text/crypt_string.h"

namespace xmpp {

struct XmppClientSettings {
  // The `mechanism` that selects "TAMU-SSO". Any other selects "PLAIN".
  static constexpr int kSingleSignOn = 2;

  std::string user;
  std::string host;  // The account's domain, for which the certificate must be issued.
  base::CryptString password;
  std::string auth_cookie;  // For a PreXmppAuth.
  std::string resource;     // Empty leaves it to the server.
  bool use_tls = false;
  bool use_cookie_auth = false;
  base::SocketAddress server;
  int protocol = 1;

  base::ProxyType proxy_type = base::ProxyType::kNone;
  // Looked up by whoever makes the settings: the XMPP thread never waits for a name server, and a
  // name without an address makes the connection fail.
  base::SocketAddress proxy_address{"", 80};
  bool use_proxy = false;  // Without it the proxy fields are ignored.
  std::string proxy_user;
  base::CryptString proxy_password;

  bool allow_plain = true;  // Whether to authenticate on a stream that is not encrypted.
  int mechanism = 0;
};

}  // namespace xmpp
