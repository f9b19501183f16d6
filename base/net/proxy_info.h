// The settings of a proxy. A plain value.

#pragma once

#include <cstdint>
#include <string>

#include "base/net/socket_address.h"
#include "base/text/crypt_string.h"

namespace base {

enum class ProxyType : int32_t { kNone = 0, kHttps = 1, kSocks5 = 2, kUnknown = 3 };

struct ProxyInfo {
  ProxyType type = ProxyType::kNone;
  SocketAddress address;
  std::string username;  // Empty for no authentication.
  CryptString password;
};

// `proxy`, with an unknown type taken for HTTPS.
inline ProxyInfo AssumeHttpsIfUnknown(ProxyInfo proxy) {
  if (proxy.type == ProxyType::kUnknown) proxy.type = ProxyType::kHttps;
  return proxy;
}

}  // namespace base
