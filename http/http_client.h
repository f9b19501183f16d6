// Runs one HTTP/1.x exchange at a time over a stream from a pool, following redirects and answering
// a proxy's challenge. The client, its pool and its cache belong to the owner's thread.
//
// Its slots may reset, restart or destroy it. So may those of the stream and, unless there is a
// cache, those of a document.

#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/net/proxy_info.h"
#include "base/net/socket_address.h"
#include "base/thread/lifetime.h"
#include "base/thread/signal.h"
#include "http/http_base.h"
#include "http/http_data.h"

namespace base {

class DiskCache;
class HttpCache;
class StreamPool;
struct HttpAuthContext;
struct Url;

// The value of "Host" for this server.
std::string HttpHostText(const SocketAddress& server);

class HttpClient : private IHttpNotify {
 public:
  // `pool` must outlive the client.
  HttpClient(std::string user_agent, StreamPool* pool);
  // An exchange under way ends with HTTP_ERR_SHUTDOWN.
  ~HttpClient() override;

  const std::string& user_agent() const { return user_agent_; }
  // These two only between exchanges.
  void set_pool(StreamPool* pool) { pool_ = pool; }
  void set_cache(DiskCache* cache);

  // Also sets "Host".
  void SetServer(const SocketAddress& server);
  const SocketAddress& server() const { return server_; }

  // With an HTTPS proxy the request takes the form that a proxy expects, and its challenges are
  // answered. Leading the streams to the proxy is the pool's business.
  void set_proxy(const ProxyInfo& proxy) { proxy_ = proxy; }
  const ProxyInfo& proxy() const { return proxy_; }

  // Hands 3xx responses to the owner instead of following them.
  void set_fail_redirect(bool fail) { fail_redirect_ = fail; }
  bool fail_redirect() const { return fail_redirect_; }
  void set_absolute_uri(bool absolute) { absolute_uri_ = absolute; }
  bool absolute_uri() const { return absolute_uri_; }

  HttpRequestData& request() { return request_; }
  const HttpRequestData& request() const { return request_; }
  // Its document, if the owner attaches one, receives the body, whatever the status.
  HttpResponseData& response() { return response_; }
  const HttpResponseData& response() const { return response_; }

  // Reset, then fill in the server and the request. False when `url` is not absolute.
  bool PrepareGet(std::string_view url);
  bool PreparePost(std::string_view url, std::string_view content_type,
                   std::unique_ptr<StreamInterface> content);

  // False, and nothing happens, while an exchange is under way or when the request's body is
  // chunked. Otherwise SignalComplete follows once, perhaps before this returns.
  bool Start();
  // Forgets the server, the request and the response with their documents. An exchange under way
  // ends with HTTP_ERR_CANCELLED.
  void Reset();

  // With (chunked, data size), before any of the body. A slot may replace the response's document,
  // or drop it, and the body with it.
  Signal<const HttpClient*, bool, uint32_t> SignalHeaderComplete;
  // HTTP_ERR_NONE says that the document took the whole body that was announced. The document is
  // neither flushed nor closed.
  Signal<HttpClient*, HttpError> SignalComplete;
  // The stream was found closed between two messages; SignalComplete follows.
  Signal<HttpClient*, HttpError> SignalClosed;

 private:
  HttpError OnHeaderComplete(bool chunked, uint32_t& data_size) override;
  void OnComplete(HttpMode mode, HttpError error) override;
  void OnClosed(HttpError error) override;

  bool Prepare(HttpVerb verb, std::string_view url);
  void AimAt(const Url& url);
  void Cancel(HttpError error);
  void Attempt();
  void CompleteRequest();
  std::string AbsoluteTarget() const;
  void AnswerFromCache();
  HttpError DeliverCached();
  void OnResponse();
  void FollowRedirect();
  void AnswerProxyChallenge();
  bool RewindRequest();
  bool IsRedirectToFollow() const;
  bool IsProxyChallenge() const;
  bool IsBodyDropped() const;
  void Release();
  void EndExchange(HttpError error);

  const std::string user_agent_;
  StreamPool* pool_;
  std::unique_ptr<StreamInterface> stream_;
  HttpBase engine_;
  SocketAddress server_;
  ProxyInfo proxy_;
  HttpRequestData request_;
  HttpResponseData response_;
  bool fail_redirect_ = false;
  bool absolute_uri_ = false;
  std::unique_ptr<HttpAuthContext> auth_context_;
  std::unique_ptr<HttpCache> cache_;
  // From Start to the end of the exchange, or of the client.
  Lifetime exchange_;
  int redirects_ = 0;
  bool closing_ = false;  // In the destructor, whose signal must not start another exchange.
};

}  // namespace base
