/*
 * Runs one HTTP request to its end on the worker thread, blocking there while it pumps sockets and
 * messages. DoWork picks the socket server, wrapped in a firewall if one is set, and Fetch builds
 * the socket factory, pool and monitor on its stack around the longer-lived client.
 * AwaitCompletion then waits for completion, a stop or the deadline.
 */
#include "http/async_http_request.h"

#include <algorithm>

#include "base/net/firewall_socket_server.h"
#include "http/http_monitor.h"
#include "http/socket_pools.h"
#include "http/ssl_socket_factory.h"

namespace base {

AsyncHttpRequest::AsyncHttpRequest(std::string_view user_agent)
    : client_(std::string(user_agent), nullptr) {}

void AsyncHttpRequest::DoWork() {
  SocketServer* const socket_server = worker()->socketserver();
  if (!firewall_) return Fetch(socket_server);
  FirewallSocketServer guarded(socket_server, firewall_);
  Fetch(&guarded);
}

void AsyncHttpRequest::Fetch(SocketFactory* sockets) {
  SslSocketFactory factory(sockets, client_.user_agent());
  factory.set_proxy(proxy_);
  if (secure_) factory.UseSsl(host_);
  ReuseSocketPool pool(&factory);
  client_.set_pool(&pool);

  // For this port the proxy socket makes no tunnel, so the client talks to the proxy itself.
  const ProxyInfo proxy = AssumeHttpsIfUnknown(proxy_);
  if (port_ == kHttpPort && proxy.type == ProxyType::kHttps) client_.set_proxy(proxy);
  client_.set_fail_redirect(fail_redirect_);
  client_.SetServer(SocketAddress(host_, port_, /*resolve=*/true));

  HttpMonitor monitor(worker()->socketserver());
  client_.SignalComplete.Connect(&monitor, &HttpMonitor::OnHttpClientComplete);
  if (client_.Start()) {
    AwaitCompletion(monitor);
    // Resets an unfinished request before the error is read, which is how a timeout comes to be
    // reported as HTTP_ERR_CANCELLED.
    if (!monitor.complete()) client_.Reset();
    error_ = monitor.error();
  } else {
    error_ = HTTP_ERR_PROTOCOL;
  }
  if (error_ == HTTP_ERR_NONE) response().HasHeader(HttpHeader::kLocation, &response_redirect_);
  // The pool dies with this call but the client does not, so it must not keep the pointer.
  client_.set_pool(nullptr);
}

// The socket adapters post messages to their thread, so waiting for sockets alone is not enough.
void AsyncHttpRequest::AwaitCompletion(const HttpMonitor& monitor) {
  const uint32_t start = Time();
  while (!monitor.complete() && !worker()->IsStopping()) {
    // Worked out anew on each pass, so a stream of messages cannot extend the deadline. With 500
    // ms left and a message due in 2000, the wait is 500.
    const int left = timeout_ms_ - TimeDiff(Time(), start);
    if (left <= 0) return;
    const int delay = worker()->GetDelay();
    if (delay == 0) {
      ContinueWork();
    } else if (!worker()->socketserver()->Wait(delay == kForever ? left : std::min(delay, left),
                                               true)) {
      return;
    }
  }
}

}  // namespace base
