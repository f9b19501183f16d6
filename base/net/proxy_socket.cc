#include "base/net/proxy_socket.h"

#include "base/net/async_https_proxy_socket.h"
#include "base/net/async_socks_proxy_socket.h"

namespace base {

std::unique_ptr<AsyncSocket> WrapInProxy(std::unique_ptr<AsyncSocket> socket,
                                         const ProxyInfo& proxy, std::string_view user_agent) {
  switch (proxy.type) {
    case ProxyType::kHttps:
      return std::make_unique<AsyncHttpsProxySocket>(std::move(socket), user_agent, proxy.address,
                                                     proxy.username, proxy.password);
    case ProxyType::kSocks5:
      return std::make_unique<AsyncSocksProxySocket>(std::move(socket), proxy.address,
                                                     proxy.username, proxy.password);
    default:
      return socket;
  }
}

}  // namespace base
