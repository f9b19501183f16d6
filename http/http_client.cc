#include "http/http_client.h"

#include <utility>

#include "base/net/http_auth.h"
#include "base/text/ascii.h"
#include "http/http_cache.h"
#include "http/stream_pool.h"
#include "http/url.h"

namespace base {
namespace {

constexpr int kMaxRedirects = 10;

}  // namespace

std::string HttpHostText(const SocketAddress& server) {
  return server.port() == kHttpPort ? server.IPAsString() : server.ToString();
}

HttpClient::HttpClient(std::string user_agent, StreamPool* pool)
    : user_agent_(std::move(user_agent)), pool_(pool) {
  engine_.set_notify(this);
}

HttpClient::~HttpClient() {
  closing_ = true;
  Cancel(HTTP_ERR_SHUTDOWN);
}

void HttpClient::set_cache(DiskCache* cache) {
  cache_ = cache ? std::make_unique<HttpCache>(cache, &request_, &response_) : nullptr;
}

void HttpClient::SetServer(const SocketAddress& server) {
  server_ = server;
  request_.PutHeader(HttpHeader::kHost, HttpHostText(server_));
}

bool HttpClient::PrepareGet(std::string_view url) { return Prepare(HttpVerb::kGet, url); }

bool HttpClient::PreparePost(std::string_view url, std::string_view content_type,
                             std::unique_ptr<StreamInterface> content) {
  if (!Prepare(HttpVerb::kPost, url)) return false;
  request_.SetContent(content_type, std::move(content));
  return true;
}

bool HttpClient::Prepare(HttpVerb verb, std::string_view url) {
  const Url target(url);
  Reset();
  if (!target.valid()) return false;
  request_.verb = verb;
  AimAt(target);
  return true;
}

void HttpClient::AimAt(const Url& url) {
  SetServer(SocketAddress(url.host, url.port));
  request_.path = url.full_path();
}

bool HttpClient::Start() {
  if (exchange_.active() || closing_ || request_.HasHeader(HttpHeader::kTransferEncoding)) {
    return false;
  }
  exchange_.Begin();
  redirects_ = 0;
  Attempt();
  return true;
}

void HttpClient::Reset() {
  if (cache_) cache_->Finish(/*whole=*/false);
  server_.Clear();
  request_.Clear(/*release_document=*/true);
  response_.Clear(/*release_document=*/true);
  auth_context_.reset();
  Cancel(HTTP_ERR_CANCELLED);
}

void HttpClient::Cancel(HttpError error) {
  if (engine_.mode() != HTTP_MODE_NONE) {
    engine_.Abort(error);
  } else if (exchange_.active()) {
    EndExchange(error);
  }
}

// One request of the exchange: the first, or one after a redirect or a challenge.
void HttpClient::Attempt() {
  Release();
  response_.Clear(/*release_document=*/false);
  CompleteRequest();
  if (cache_ && cache_->Consult(AbsoluteTarget())) return AnswerFromCache();

  int error = 0;
  stream_ = pool_ ? pool_->RequestConnectedStream(server_, &error) : nullptr;
  if (!stream_ || stream_->GetState() == StreamState::kClosed) return EndExchange(HTTP_ERR_SOCKET);
  engine_.Attach(stream_.get());
  if (engine_.mode() != HTTP_MODE_CONNECT) engine_.Send(&request_);
}

void HttpClient::CompleteRequest() {
  constexpr bool kOverwrite = false;
  request_.PutHeader(HttpHeader::kContentLength, "0", kOverwrite);
  request_.PutHeader(HttpHeader::kUserAgent, user_agent_, kOverwrite);
  request_.PutHeader(HttpHeader::kConnection, "Keep-Alive", kOverwrite);
  if (StartsWithIgnoreCase(request_.path, "http")) {
    request_.PutHeader(HttpHeader::kProxyConnection, "Keep-Alive", kOverwrite);
  }
  const bool proxied = proxy_.type == ProxyType::kHttps;
  if (proxied) request_.version = HttpVersion::k1_0;
  if (proxied || absolute_uri_) request_.path = AbsoluteTarget();
}

std::string HttpClient::AbsoluteTarget() const {
  constexpr std::string_view kScheme = "http://";
  if (StartsWithIgnoreCase(request_.path, kScheme)) return request_.path;
  return std::string(kScheme) + HttpHostText(server_) + request_.path;
}

void HttpClient::AnswerFromCache() {
  const HttpError error = DeliverCached();
  if (error == HTTP_ERR_CANCELLED) return;
  if (error != HTTP_ERR_NONE) return EndExchange(error);
  OnResponse();
}

// HTTP_ERR_CANCELLED says that a slot has ended the exchange.
HttpError HttpClient::DeliverCached() {
  const Lifetime::Witness exchange = exchange_.Watch();
  uint32_t size = 0;
  const HttpError error =
      cache_->ReadBody(IsBodyDropped() ? nullptr : response_.document.get(), &size);
  if (error != HTTP_ERR_NONE) return error;
  SignalHeaderComplete(this, /*chunked=*/false, size);
  return exchange.ended() ? HTTP_ERR_CANCELLED : HTTP_ERR_NONE;
}

HttpError HttpClient::OnHeaderComplete(bool chunked, uint32_t& data_size) {
  if (request_.verb == HttpVerb::kHead || !HttpCodeHasBody(response_.status)) data_size = 0;
  const bool interim = HttpCodeIsInformational(response_.status);
  if (interim) {
    engine_.SkipInterimMessage();
  } else if (cache_ && cache_->validating()) {
    if (response_.status == kHttpNotModified) {
      return cache_->Confirm() ? DeliverCached() : HTTP_ERR_CACHE;
    }
    cache_->Refute();
  }

  const bool dropped = IsBodyDropped();
  engine_.set_ignore_data(dropped);
  if (!dropped && !chunked && response_.document && !response_.document->ReserveSize(data_size)) {
    return HTTP_ERR_OVERFLOW;
  }
  const Lifetime::Witness exchange = exchange_.Watch();
  SignalHeaderComplete(this, chunked, data_size);
  if (exchange.ended()) return HTTP_ERR_CANCELLED;
  if (cache_ && !dropped && !interim) cache_->BeginWriting();
  return HTTP_ERR_NONE;
}

void HttpClient::OnComplete(HttpMode mode, HttpError error) {
  if (error != HTTP_ERR_NONE) return EndExchange(error);
  if (mode == HTTP_MODE_CONNECT) return engine_.Send(&request_);
  if (mode == HTTP_MODE_SEND) return engine_.Receive(&response_);
  if (!HttpShouldKeepAlive(response_)) stream_->Close();
  OnResponse();
}

void HttpClient::OnClosed(HttpError error) {
  const Lifetime::Witness exchange = exchange_.Watch();
  SignalClosed(this, error);
  if (!exchange.ended()) EndExchange(error);
}

void HttpClient::OnResponse() {
  if (IsRedirectToFollow() && response_.HasHeader(HttpHeader::kLocation)) return FollowRedirect();
  if (IsProxyChallenge()) return AnswerProxyChallenge();
  EndExchange(HTTP_ERR_NONE);
}

void HttpClient::FollowRedirect() {
  const Url location(response_.Header(HttpHeader::kLocation));
  if (!location.valid() || ++redirects_ > kMaxRedirects) return EndExchange(HTTP_ERR_PROTOCOL);
  if (cache_) cache_->Finish(/*whole=*/false);
  AimAt(location);
  if (response_.status == kHttpSeeOther) {
    request_.verb = HttpVerb::kGet;
    request_.ClearHeader(HttpHeader::kContentType);
    request_.ClearHeader(HttpHeader::kContentLength);
    request_.document.reset();
  } else if (!RewindRequest()) {
    return EndExchange(HTTP_ERR_STREAM);
  }
  auth_context_.reset();
  request_.ClearHeader(HttpHeader::kProxyAuthorization);
  Attempt();
}

void HttpClient::AnswerProxyChallenge() {
  HttpError error = HTTP_ERR_NONE;
  const auto [first, last] =
      response_.headers.equal_range(HttpHeaderToString(HttpHeader::kProxyAuthenticate));
  for (auto challenge = first; challenge != last; ++challenge) {
    std::string answer;
    std::string scheme;
    const HttpAuthResult result = HttpAuthenticate(
        challenge->second, proxy_.address, HttpVerbToString(request_.verb), request_.path,
        proxy_.username, proxy_.password, &auth_context_, &answer, &scheme);
    if (result == HttpAuthResult::kIgnore) continue;
    if (result != HttpAuthResult::kResponse) break;
    request_.PutHeader(HttpHeader::kProxyAuthorization, answer);
    if (RewindRequest()) return Attempt();
    error = HTTP_ERR_STREAM;
  }
  EndExchange(error);
}

bool HttpClient::RewindRequest() { return !request_.document || request_.document->Rewind(); }

bool HttpClient::IsRedirectToFollow() const {
  return HttpCodeIsRedirection(response_.status) && !fail_redirect_;
}

// Other ports are reached through a tunnel. A server could redirect us to one and then pose as the
// proxy, to be told its password.
bool HttpClient::IsProxyChallenge() const {
  return response_.status == kHttpProxyAuthenticationRequired && proxy_.type == ProxyType::kHttps &&
         (redirects_ == 0 || server_.port() == kHttpPort);
}

bool HttpClient::IsBodyDropped() const { return IsRedirectToFollow() || IsProxyChallenge(); }

void HttpClient::Release() {
  engine_.Detach();
  if (stream_) pool_->ReturnConnectedStream(std::move(stream_));
}

void HttpClient::EndExchange(HttpError error) {
  if (cache_) cache_->Finish(/*whole=*/error == HTTP_ERR_NONE);
  // The rest of a broken message would pass for the next one's answer.
  if (stream_ && error != HTTP_ERR_NONE) stream_->Close();
  Release();
  exchange_.End();
  SignalComplete(this, error);
}

}  // namespace base
