// The proxy through which every port of the process opens its TCP connections. Allocator sessions
// set it. Any thread may read or replace it.

#pragma once

#include <memory>
#include <string>

#include "base/net/proxy_info.h"

namespace base {
class AsyncSocket;
class SocketFactory;
}  // namespace base

namespace p2p {

struct PortProxySettings {
  static PortProxySettings Get();
  static void Set(const PortProxySettings& settings);

  // Such a proxy seldom lets anything through that does not look like TLS.
  bool MayBeHttps() const {
    return base::AssumeHttpsIfUnknown(proxy).type == base::ProxyType::kHttps;
  }

  // A proxy of unknown type is spoken to as an HTTPS one. Null when the factory gives no socket.
  std::unique_ptr<base::AsyncSocket> CreateStreamSocket(base::SocketFactory* factory) const;

  std::string user_agent;
  base::ProxyInfo proxy;
};

}  // namespace p2p
