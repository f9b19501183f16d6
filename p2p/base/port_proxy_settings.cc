#include "p2p/base/port_proxy_settings.h"

#include <mutex>

#include "base/net/proxy_socket.h"
#include "base/net/socket_server.h"
#include "base/thread/immortal.h"

namespace p2p {
namespace {

struct SharedSettings {
  std::mutex mutex;
  PortProxySettings settings;
};

SharedSettings& Shared() {
  static base::Immortal<SharedSettings> shared;
  return *shared;
}

}  // namespace

PortProxySettings PortProxySettings::Get() {
  const std::lock_guard lock(Shared().mutex);
  return Shared().settings;
}

void PortProxySettings::Set(const PortProxySettings& settings) {
  const std::lock_guard lock(Shared().mutex);
  Shared().settings = settings;
}

std::unique_ptr<base::AsyncSocket> PortProxySettings::CreateStreamSocket(
    base::SocketFactory* factory) const {
  auto socket = factory->CreateAsyncSocket(base::SocketType::kStream);
  if (!socket) return nullptr;
  return base::WrapInProxy(std::move(socket), base::AssumeHttpsIfUnknown(proxy), user_agent);
}

}  // namespace p2p
