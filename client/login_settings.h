// Translates the host's settings block, whose texts need not be terminated.

#pragma once

#include <string>

#include "base/net/proxy_info.h"
#include "vorkatel/network.h"
#include "xmpp/xmpp_client_settings.h"

namespace client {

// Looks up the names of the server and of the proxy, and blocks for as long as that takes.
xmpp::XmppClientSettings MakeLoginSettings(const tagJNetSettings& block, const std::string& jid,
                                           const std::string& password, const std::string& resource,
                                           int flags);

// For peer-to-peer connections. Resolves the proxy's name likewise.
base::ProxyInfo MakeProxyInfo(const tagJNetSettings& block);

}  // namespace client
