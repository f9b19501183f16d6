#include "client/login_settings.h"

#include "base/text/fixed_text.h"
#include "xmpp/jid.h"

namespace client {

xmpp::XmppClientSettings MakeLoginSettings(const tagJNetSettings& block, const std::string& jid,
                                           const std::string& password, const std::string& resource,
                                           int flags) {
  const xmpp::Jid account(jid);
  xmpp::XmppClientSettings settings;
  settings.use_tls = true;
  settings.user = account.Node();
  settings.host = account.Domain();
  settings.password = base::CryptString(password);
  settings.resource = resource;
  settings.server =
      base::SocketAddress(base::ReadField(block.serverHost), block.serverPort, /*resolve=*/true);
  settings.mechanism = flags & JLoginFlag::kMechanismMask;
  if (block.connectionType != tagJNetSettings::kThroughProxy) return settings;

  settings.use_proxy = true;
  settings.proxy_type = static_cast<base::ProxyType>(block.proxyType);
  settings.proxy_address =
      base::SocketAddress(base::ReadField(block.proxyHost), block.proxyPort, /*resolve=*/true);
  settings.proxy_user = base::ReadField(block.proxyUser);
  if (!settings.proxy_user.empty()) {
    settings.proxy_password = base::CryptString(base::ReadField(block.proxyPassword));
  }
  return settings;
}

base::ProxyInfo MakeProxyInfo(const tagJNetSettings& block) {
  return {
      static_cast<base::ProxyType>(block.proxyType),
      base::SocketAddress(base::ReadField(block.proxyHost), block.proxyPort, /*resolve=*/true),
      std::string(base::ReadField(block.proxyUser)),
      base::CryptString(base::ReadField(block.proxyPassword)),
  };
}

}  // namespace client
