// Picks the adapter that a proxy's settings call for.

#pragma once

#include <memory>
#include <string_view>

#include "base/net/async_socket.h"
#include "base/net/proxy_info.h"

namespace base {

// Gives `socket` back as it is unless the proxy is an HTTPS or a SOCKS one.
std::unique_ptr<AsyncSocket> WrapInProxy(std::unique_ptr<AsyncSocket> socket,
                                         const ProxyInfo& proxy, std::string_view user_agent = {});

}  // namespace base
