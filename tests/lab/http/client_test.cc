#include "tests/lab/net/client.h"

#include <gmock/gmock.h>

#include <limits>

#include "base/io/memory_stream.h"
#include "base/net/firewall_socket_server.h"
#include "base/thread/thread.h"
#include "http/async_http_request.h"
#include "http/file_disk_cache.h"
#include "http/socket_pools.h"
#include "http/ssl_socket_factory.h"
#include "http/stream_cache.h"
#include "tests/lab/sockets.h"
#include "tests/lab/web_server.h"
#include "tests/support/byte_pattern.h"

namespace base {
namespace {

using testing::StartsWith;

class HttpLab : public testing::Test, public HasSlots {
 protected:
  HttpLab() {
    for (int part = 0; part < 50; ++part) page += test::BytePattern(part, SIZE_MAX);
  }

  void Publish(const lab::WebServer& server) { lab::WriteFile(server.root() / "page", page); }

  static std::string UrlOf(const lab::Server& server, const std::string& path) {
    return "http://" + SocketAddress(lab::kServerName, server.port()).ToString() + path;
  }

  void Await(const bool& done) {
    ASSERT_TRUE(lab::WaitFor([&] { return thread.ProcessMessages(10) && done; }));
  }

  HttpError Get(HttpClient& client, const std::string& url) {
    HasSlots slots;
    bool done = false;
    HttpError result = HTTP_ERR_CANCELLED;
    client.SignalComplete.Connect(&slots, [&](HttpClient*, HttpError error) {
      result = error;
      done = true;
    });
    client.PrepareGet(url);
    body.clear();
    client.response().document = std::make_unique<StringStream>(body);
    client.Start();
    Await(done);
    return result;
  }

  struct Releaser {
    void operator()(AsyncHttpRequest* request) const { request->Destroy(); }
  };
  using Request = std::unique_ptr<AsyncHttpRequest, Releaser>;

  Request MakeRequest(uint16_t port, const std::string& path) {
    Request request(new AsyncHttpRequest("agent"));
    request->set_host(lab::kServerName);
    request->set_port(port);
    request->set_timeout(static_cast<int>(lab::kPatience.count()));
    request->request().path = path;
    body.clear();
    request->response().document = std::make_unique<StringStream>(body);
    return request;
  }

  HttpError Perform(AsyncHttpRequest& request) {
    HasSlots slots;
    bool done = false;
    request.SignalWorkDone.Connect(&slots, [&](SignalThread*) { done = true; });
    request.Start();
    Await(done);
    return request.error();
  }

  AutoThread thread;
  std::string page;
  std::string body;
};

TEST_F(HttpLab, TheClientFetchesOverOneConnectionUntilTheServerClosesIt) {
  lab::WebServer server;
  Publish(server);
  NewSocketPool sockets(thread.socketserver());
  StreamCache pool(&sockets);
  HttpClient client("agent", &pool);

  for (const char* path : {"/page", "/chunked/page", "/moved"}) {
    EXPECT_EQ(Get(client, UrlOf(server, path)), HTTP_ERR_NONE);
    EXPECT_TRUE(body == page) << path;
    EXPECT_EQ(client.response().HasHeader("Transfer-Encoding"), path[1] == 'c');
  }
  for (const char* record : {"GET /page HTTP/1.1 200 #1", "GET /chunked/page HTTP/1.1 200 #2",
                             "GET /moved HTTP/1.1 302 #3", "GET /page HTTP/1.1 200 #1"}) {
    EXPECT_EQ(server.NextRequest(), record);
  }
  EXPECT_EQ(Get(client, "http://lab.example:1/"), HTTP_ERR_SOCKET);
  EXPECT_EQ(Get(client, "http://unknown.example/"), HTTP_ERR_SOCKET);
}

TEST_F(HttpLab, TheReusedSocketIsSecuredAgainAfterEachClose) {
  lab::WebServer server(lab::NewPort(), lab::IssueCertificate());
  Publish(server);
  for (const bool hex_mode : {false, true}) {
    SslSocketFactory factory(thread.socketserver(), "agent");
    factory.UseSsl(lab::kServerName);
    factory.SetLogging(LogSeverity::kVerbose, "https", hex_mode);
    ReuseSocketPool pool(&factory);
    HttpClient client("agent", &pool);
    const std::string by_number =
        "https://" + SocketAddress(lab::kServerIp, server.port()).ToString();
    for (const char* path : {"/page", "/moved"}) {
      EXPECT_EQ(Get(client, by_number + path), HTTP_ERR_NONE);
      EXPECT_TRUE(body == page) << path;
    }
    for (const char* count : {"#1", "#2", "#1"}) {
      EXPECT_THAT(server.NextRequest(), testing::EndsWith(count));
    }
  }
}

TEST_F(HttpLab, OnlyAGoodCertificatePassesUnlessTheOwnerSaysSo) {
  const std::pair<lab::Flaw, HttpError> kCases[] = {{lab::Flaw::kNone, HTTP_ERR_NONE},
                                                    {lab::Flaw::kExpired, HTTP_ERR_CERT_EXPIRED},
                                                    {lab::Flaw::kWrongName, HTTP_ERR_SOCKET}};
  for (const auto& [flaw, error] : kCases) {
    lab::WebServer server(lab::NewPort(), lab::IssueCertificate(flaw));
    Publish(server);
    const Request request = MakeRequest(server.port(), "/page");
    request->set_secure(true);
    EXPECT_EQ(Perform(*request), error);
    EXPECT_EQ(body == page, error == HTTP_ERR_NONE);

    SslSocketFactory factory(thread.socketserver(), "agent");
    factory.UseSsl(lab::kServerName);
    factory.set_ignore_bad_cert(true);
    NewSocketPool pool(&factory);
    HttpClient client("agent", &pool);
    EXPECT_EQ(Get(client, UrlOf(server, "/page")), HTTP_ERR_NONE);
  }
}

TEST_F(HttpLab, ThroughProxiesThatAskForAPassword) {
  lab::WebServer plain(kHttpPort);
  lab::WebServer secure(lab::NewPort(), lab::IssueCertificate());
  Publish(plain);
  Publish(secure);
  const lab::HttpsProxy tinyproxy("alice", "secret");
  const lab::SocksProxy socks("alice", "secret");

  for (const ProxyType type : {ProxyType::kHttps, ProxyType::kUnknown, ProxyType::kSocks5}) {
    const uint16_t proxy_port = type == ProxyType::kSocks5 ? socks.port() : tinyproxy.port();
    for (const lab::WebServer* server : {&plain, &secure}) {
      for (const std::string password : {"secret", "wrong"}) {
        SCOPED_TRACE(testing::Message() << int(type) << " " << server->port() << " " << password);
        const Request request = MakeRequest(server->port(), "/page");
        request->set_secure(server == &secure);
        request->set_proxy(lab::ProxyAt(type, proxy_port, "alice", password));
        const bool fetched =
            Perform(*request) == HTTP_ERR_NONE && request->response().status == 200;
        EXPECT_EQ(fetched, password == "secret");
        EXPECT_EQ(body == page, fetched);
        // The client itself answers the proxy where there is no tunnel.
        EXPECT_EQ(request->request().HasHeader(HttpHeader::kProxyAuthorization),
                  server == &plain && type != ProxyType::kSocks5);
      }
    }
  }
}

TEST_F(HttpLab, TheBackgroundRequestReportsARedirectATimeOutAndARefusal) {
  const lab::WebServer server;
  Request request = MakeRequest(server.port(), "/moved");
  request->set_fail_redirect(true);
  FirewallManager firewall;
  request->set_firewall(&firewall);
  EXPECT_EQ(Perform(*request), HTTP_ERR_NONE);
  EXPECT_EQ(request->response_redirect(), UrlOf(server, "/page"));

  const uint16_t silent_port = lab::NewPort();
  const lab::Descriptor silent = lab::ListenTcp({lab::kServerIp, silent_port});
  request = MakeRequest(silent_port, "/");
  request->set_timeout(50);
  EXPECT_EQ(Perform(*request), HTTP_ERR_CANCELLED);
  EXPECT_EQ(request->response().status, 500u);

  request = MakeRequest(lab::NewPort(), "/");
  EXPECT_EQ(Perform(*request), HTTP_ERR_SOCKET);
}

TEST_F(HttpLab, AnAbandonedRequestDoesNotWaitForItsTimeOut) {
  bool deleted = false;
  const uint16_t silent_port = lab::NewPort();
  const lab::Descriptor silent = lab::ListenTcp({lab::kServerIp, silent_port});
  Request request = MakeRequest(silent_port, "/");
  request->set_timeout(std::numeric_limits<int>::max());
  // The slot dies with the request.
  const auto note_deletion = [&](void*) { deleted = true; };
  request->SignalWorkDone.Connect(
      this, [witness = std::shared_ptr<void>(nullptr, note_deletion)](auto*) { ADD_FAILURE(); });
  request->Start();
  request.reset();
  Await(deleted);
}

TEST_F(HttpLab, TheCacheAnswersValidatesAndRefetches) {
  lab::WebServer server;
  Publish(server);
  FileDiskCache cache;
  ASSERT_TRUE(cache.Initialize(lab::NewFolder("cache").string(), 100 << 20));
  ReuseSocketPool pool(thread.socketserver());
  HttpClient client("agent", &pool);
  client.set_cache(&cache);
  const auto expect_page = [&](const char* path) {
    EXPECT_EQ(Get(client, UrlOf(server, path)), HTTP_ERR_NONE);
    EXPECT_EQ(client.response().status, 200u);
    EXPECT_TRUE(body == page) << path;
  };

  for (const char* path : {"/fresh/page", "/fresh/page", "/page", "/page"}) expect_page(path);
  page = "changed";
  Publish(server);
  for (const char* path : {"/page", "/page"}) expect_page(path);

  EXPECT_THAT(server.NextRequest(), StartsWith("GET /fresh/page HTTP/1.1 200"));
  for (const std::string status : {"200", "304", "200", "304"}) {
    EXPECT_THAT(server.NextRequest(), StartsWith("GET /page HTTP/1.1 " + status));
  }
}

}  // namespace
}  // namespace base
