#include "session/fileshare/local_access.h"

#include <utility>

#include "base/io/socket_stream.h"
#include "base/net/socket_server.h"
#include "http/url.h"

namespace p2p {
namespace {

constexpr int kBacklog = 5;
constexpr size_t kRelayBufferSize = 65536;
constexpr int kIdleMs = 10'000;

}  // namespace

std::string ComposeUrl(bool secure, std::string_view host, uint16_t port, std::string_view path,
                       std::string_view query) {
  std::string url = secure ? "https://" : "http://";
  url += host;
  if (port != (secure ? base::kHttpsPort : base::kHttpPort)) url += ':' + std::to_string(port);
  return url.append(path).append(query);
}

LocalAccess::LocalAccess(base::Thread* thread, const SharedItems* items)
    : thread_(thread), items_(items), idle_(thread, [this] { SignalIdle(); }) {}

std::optional<std::string> LocalAccess::GetLocalUrl(size_t index, bool preview) {
  if (index >= items_->manifest().size()) return std::nullopt;
  const std::string path = items_->LocalPath(index);
  if (!preview && !path.empty()) return base::Pathname(path).url();
  if (address_.port() == 0 && !StartLocalListener()) return std::nullopt;
  return ComposeUrl(/*secure=*/false, address_.IPAsString(), address_.port(),
                    items_->offer.GetItemUrl(index, preview));
}

void LocalAccess::Close() {
  if (!listener_) return;
  listener_->Close();
  thread_->Dispose(std::move(listener_));
}

bool LocalAccess::StartLocalListener() {
  auto socket = thread_->socketserver()->CreateAsyncSocket(base::SocketType::kStream);
  if (!socket || socket->Bind(base::SocketAddress(base::kLoopbackIP, 0)) != 0) return false;
  if (socket->Listen(kBacklog) != 0) return false;
  socket->SignalReadEvent.Connect(this, &LocalAccess::OnListenerAccept);
  address_ = socket->GetLocalAddress();
  listener_ = std::move(socket);
  return true;
}

void LocalAccess::OnListenerAccept(base::AsyncSocket* listener) {
  base::SocketAddress peer;
  while (std::unique_ptr<base::AsyncSocket> socket = listener->Accept(&peer)) {
    if (peer.ip() != base::kLoopbackIP) continue;
    Stream connection = std::make_unique<base::SocketStream>(std::move(socket));
    SignalConnection(connection);
  }
}

void LocalAccess::Relay(Stream connection, Stream to_sender) {
  auto owned = std::make_unique<base::StreamRelay>(std::move(connection), std::move(to_sender),
                                                   kRelayBufferSize);
  base::StreamRelay* const relay = owned.get();
  relay->SignalClosed.Connect(this, &LocalAccess::OnProxyRelayClosed);
  relays_[relay] = std::move(owned);
  idle_.Stop();
  relay->Start();
}

void LocalAccess::OnProxyRelayClosed(base::StreamRelay* relay, int /*error*/) {
  auto entry = relays_.extract(relay);
  if (!entry) return;
  thread_->Dispose(std::move(entry.mapped()));
  if (relays_.empty()) idle_.Start(kIdleMs);
}

}  // namespace p2p
