// Performs one HTTP request on a worker thread of its own. As a SignalThread it owns itself: the
// creator sets it up, starts it, touches it again only after SignalWorkDone, and lets it go with
// Release or Destroy.

#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/net/proxy_info.h"
#include "base/thread/signal_thread.h"
#include "http/http_client.h"
#include "http/url.h"

namespace base {

class FirewallManager;
class HttpMonitor;
class SocketFactory;

class AsyncHttpRequest : public SignalThread, public HasSlots {
 public:
  explicit AsyncHttpRequest(std::string_view user_agent);

  void set_proxy(const ProxyInfo& proxy) { proxy_ = proxy; }
  // Borrowed until the work has ended.
  void set_firewall(FirewallManager* firewall) { firewall_ = firewall; }
  void set_host(std::string_view host) { host_ = host; }
  void set_port(uint16_t port) { port_ = port; }
  void set_secure(bool secure) { secure_ = secure; }
  void set_timeout(int timeout_ms) { timeout_ms_ = timeout_ms; }
  void set_fail_redirect(bool fail) { fail_redirect_ = fail; }

  HttpClient& client() { return client_; }
  HttpRequestData& request() { return client_.request(); }
  HttpResponseData& response() { return client_.response(); }

  // HTTP_ERR_CANCELLED when the time ran out; the client has then been reset.
  HttpError error() const { return error_; }
  // The "Location" of the response, if it has one.
  const std::string& response_redirect() const { return response_redirect_; }

 protected:
  ~AsyncHttpRequest() override = default;

  void DoWork() override;

 private:
  static constexpr int kDefaultTimeoutMs = 30'000;

  void Fetch(SocketFactory* sockets);
  void AwaitCompletion(const HttpMonitor& monitor);

  ProxyInfo proxy_;
  FirewallManager* firewall_ = nullptr;
  std::string host_;
  uint16_t port_ = kHttpPort;
  bool secure_ = false;
  int timeout_ms_ = kDefaultTimeoutMs;
  bool fail_redirect_ = false;
  HttpClient client_;
  HttpError error_ = HTTP_ERR_NONE;
  std::string response_redirect_;
};

}  // namespace base
