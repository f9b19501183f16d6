#include "http/http_client.h"

#include <gmock/gmock.h>

#include "http/logging_pool_adapter.h"
#include "http/socket_pools.h"
#include "http/ssl_socket_factory.h"
#include "http/stream_cache.h"
#include "tests/http/client_rig.h"
#include "tests/support/scripted_socket.h"

namespace base {
namespace {

using test::Answer;
using test::ScriptedStream;
using testing::ElementsAre;
using testing::EndsWith;
using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;

class HttpClientTest : public testing::Test, public test::ClientRig {
 protected:
  std::string Sent(size_t attempt) { return pool.streams.at(attempt)->TakeWritten(); }
  void UseProxy() {
    client->set_proxy({ProxyType::kHttps, SocketAddress("proxy", 3128), "me", CryptString("pw")});
  }
};

TEST_F(HttpClientTest, FetchesOverAStreamThatOpensLater) {
  pool.first_state = StreamState::kOpening;
  std::vector<uint32_t> sizes;
  client->SignalHeaderComplete.Connect(this,
                                       [&](auto*, bool, uint32_t size) { sizes.push_back(size); });
  Get("http://host:81/a?b", {Answer(200, "", "hello")});
  EXPECT_FALSE(client->Start());
  pool.streams[0]->CompleteOpening();

  EXPECT_EQ(Sent(0),
            "GET /a?b HTTP/1.1\r\nConnection: Keep-Alive\r\nContent-Length: 0\r\nHost: host:81\r\n"
            "User-Agent: agent\r\n\r\n");
  EXPECT_THAT(results, ElementsAre(HTTP_ERR_NONE));
  EXPECT_THAT(sizes, ElementsAre(5));
  EXPECT_EQ(body, "hello");
  EXPECT_EQ(pool.returned.at(0)->GetState(), StreamState::kOpen);
}

TEST_F(HttpClientTest, HowAnExchangeEnds) {
  const std::string chunked = "Transfer-Encoding: chunked\r\n\r\n";
  const struct {
    HttpVerb verb;
    std::string answer;
    HttpError error;
    const char* body;
    bool reusable;
  } kCases[] = {
      {HttpVerb::kGet, Answer(404, "Connection: Close\r\n", "no"), HTTP_ERR_NONE, "no", false},
      {HttpVerb::kGet, "HTTP/1.1 304\r\nContent-Length: 9\r\n\r\n", HTTP_ERR_NONE, "", true},
      {HttpVerb::kGet, "HTTP/1.1 204\r\n" + chunked, HTTP_ERR_NONE, "", true},
      {HttpVerb::kHead, "HTTP/1.1 200\r\n" + chunked, HTTP_ERR_NONE, "", true},
      {HttpVerb::kGet,
       Answer(100, "Connection: Close\r\n") + Answer(102, "") + Answer(200, "", "ok"),
       HTTP_ERR_NONE, "ok", true},
      {HttpVerb::kGet, Answer(300, "", "no location"), HTTP_ERR_NONE, "", true},
      {HttpVerb::kGet, Answer(407, "", "no proxy"), HTTP_ERR_NONE, "no proxy", true},
      {HttpVerb::kGet, Answer(302, "Location: /relative\r\n"), HTTP_ERR_PROTOCOL, "", false},
      {HttpVerb::kGet, "HTTP/1.1 200\r\n" + chunked + "zz\r\n", HTTP_ERR_PROTOCOL, "", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.answer);
    client->PrepareGet("http://host/");
    client->request().verb = c.verb;
    Exchange({c.answer});
    EXPECT_THAT(results, ElementsAre(c.error));
    EXPECT_EQ(body, c.body);
    EXPECT_EQ(pool.returned.size(), pool.streams.size());
    EXPECT_EQ(pool.streams.back()->state == StreamState::kOpen, c.reusable);
  }
}

TEST_F(HttpClientTest, FailsWithoutAUsableStream) {
  Get("http://host/", {});
  EXPECT_THAT(results, ElementsAre(HTTP_ERR_SOCKET));
  pool.first_state = StreamState::kClosed;
  Get("http://host/", {Answer(200, "")});
  EXPECT_THAT(results, ElementsAre(HTTP_ERR_SOCKET));
  EXPECT_EQ(pool.returned.size(), 1u);
}

TEST_F(HttpClientTest, AStreamThatClosesBetweenTheTwoMessagesEndsTheExchange) {
  client->SignalClosed.Connect(this, [&](auto*, HttpError) { body = "closed"; });
  pool.first_state = StreamState::kOpening;
  Get("http://host/", {""});
  pool.streams[0]->state = StreamState::kClosed;
  pool.streams[0]->SignalEvent(pool.streams[0], kStreamOpen, 0);
  EXPECT_EQ(body, "closed");
  EXPECT_THAT(results, ElementsAre(HTTP_ERR_SOCKET));
}

TEST_F(HttpClientTest, RefusesWhatItCannotHoldOrSend) {
  auto document = std::make_unique<ScriptedStream>();
  document->capacity = 4;
  pool.answers = {Answer(200, "", "hello")};
  client->response().document = std::move(document);
  client->Start();
  EXPECT_THAT(results, ElementsAre(HTTP_ERR_OVERFLOW));

  EXPECT_FALSE(client->PrepareGet("host/a"));
  EXPECT_TRUE(client->PreparePost("http://host/", "t", std::make_unique<ScriptedStream>()));
  EXPECT_FALSE(client->Start());
}

TEST_F(HttpClientTest, RedirectsRepeatTheBodyUntilA303) {
  client->PreparePost("http://a/1", "t", std::make_unique<MemoryStream>("form"));
  Exchange({Answer(307, "Location: http://b:8080/2\r\n", "moved"),
            Answer(303, "Location: http://c/3?x\r\n"), Answer(200, "", "done")});

  EXPECT_THAT(pool.remotes, ElementsAre("a:80", "b:8080", "c:80"));
  EXPECT_THAT(Sent(1), AllOf(StartsWith("POST /2 "), HasSubstr("Host: b:8080"), EndsWith("form")));
  EXPECT_EQ(Sent(2),
            "GET /3?x HTTP/1.1\r\nConnection: Keep-Alive\r\nContent-Length: 0\r\nHost: c\r\n"
            "User-Agent: agent\r\n\r\n");
  EXPECT_THAT(results, ElementsAre(HTTP_ERR_NONE));
  EXPECT_EQ(body, "done");
  EXPECT_FALSE(client->response().HasHeader("Location"));
}

TEST_F(HttpClientTest, FollowsTenRedirectsOrNone) {
  const std::string redirect = Answer(301, "Location: http://a/\r\n", "moved");
  for (const size_t count : {11, 10}) {
    std::deque<std::string> answers(count, redirect);
    answers.push_back(Answer(200, ""));
    Get("http://a/", answers);
    EXPECT_THAT(results, ElementsAre(count == 10 ? HTTP_ERR_NONE : HTTP_ERR_PROTOCOL));
  }
  client->set_fail_redirect(true);
  client->set_absolute_uri(true);
  Get("http://a:81/x", {redirect});
  EXPECT_EQ(client->response().status, 301u);
  EXPECT_EQ(body, "moved");
  EXPECT_THAT(pool.streams.back()->TakeWritten(), StartsWith("GET http://a:81/x HTTP/1.1\r\n"));
}

TEST_F(HttpClientTest, ABodyThatCannotBeRepeatedEndsTheExchange) {
  UseProxy();
  for (const std::string& answer :
       {Answer(302, "Location: http://b/\r\n"), Answer(407, "Proxy-Authenticate: Basic\r\n")}) {
    auto content = std::make_unique<ScriptedStream>();
    content->incoming = "x";
    content->announced_size = 1;
    client->PreparePost("http://a/", "t", std::move(content));
    Exchange({answer, Answer(200, "")});
    EXPECT_THAT(results, ElementsAre(HTTP_ERR_STREAM));
  }
}

TEST_F(HttpClientTest, AnswersTheProxysChallengeOnce) {
  UseProxy();
  const std::string challenge =
      Answer(407, "Proxy-Authenticate: Odd\r\nProxy-Authenticate: Basic realm=r\r\n", "who?");
  Get("http://host/a", {challenge, challenge, Answer(200, "")});
  EXPECT_THAT(Sent(0),
              AllOf(StartsWith("GET http://host/a HTTP/1.0\r\n"), Not(HasSubstr("Basic"))));
  EXPECT_THAT(Sent(1),
              HasSubstr("Proxy-Authorization: Basic bWU6cHc=\r\nProxy-Connection: Keep-Alive\r\n"));
  EXPECT_THAT(results, ElementsAre(HTTP_ERR_NONE));
  EXPECT_EQ(client->response().status, 407u);
  EXPECT_EQ(body, "");
}

TEST_F(HttpClientTest, AServerCannotRedirectItsWayToTheProxysPassword) {
  UseProxy();
  const std::string challenge = Answer(407, "Proxy-Authenticate: Basic\r\n");
  Get("http://host/", {challenge, Answer(302, "Location: http://host:81/\r\n"), challenge, ""});
  EXPECT_THAT(Sent(2), Not(HasSubstr("Proxy-Authorization")));
  EXPECT_EQ(pool.streams.size(), 3u);
  EXPECT_THAT(results, ElementsAre(HTTP_ERR_NONE));
}

TEST_F(HttpClientTest, ResetAndDestructionEndAnExchangeEvenFromItsOwnSignal) {
  Get("http://host/", {""});
  client->Reset();
  EXPECT_THAT(results, ElementsAre(HTTP_ERR_CANCELLED));
  EXPECT_EQ(pool.returned.at(0)->GetState(), StreamState::kClosed);

  bool destroy = false;
  client->SignalHeaderComplete.Connect(
      this, [&](auto...) { destroy ? client.reset() : client->Reset(); });
  Get("http://host/", {Answer(200, "", "hello")});
  EXPECT_THAT(results, ElementsAre(HTTP_ERR_CANCELLED));
  destroy = true;
  Get("http://host/", {Answer(200, "", "hello")});
  EXPECT_THAT(results, ElementsAre(HTTP_ERR_SHUTDOWN));
  EXPECT_EQ(body, "");
  EXPECT_EQ(pool.returned.size(), 3u);
}

TEST_F(HttpClientTest, TheNextExchangeMayStartFromTheCompletionSignal) {
  client->SignalComplete.Connect(this, [&](auto...) {
    if (!pool.answers.empty()) client->Start();
  });
  Get("http://host/", {Answer(200, "", "one"), Answer(200, "", "three")});
  EXPECT_EQ(body, "onethree");
  EXPECT_EQ(client->response().Header("Content-Length"), "5");
}

TEST(StreamCache, ReusesAnOpenStreamForTheSameAddressOnly) {
  test::ScriptedPool pool;
  pool.answers = {"", "", ""};
  StreamCache cache(&pool);
  const SocketAddress alice("alice@host/a", 0);
  cache.ReturnConnectedStream(cache.RequestConnectedStream(alice, nullptr));
  auto other = cache.RequestConnectedStream(SocketAddress("bob@host/b", 0), nullptr);
  int error = -1;
  auto again = cache.RequestConnectedStream(alice, &error);
  EXPECT_EQ(again.get(), pool.streams.at(0));
  EXPECT_EQ(error, 0);

  // While it is handed out, its close is its user's business.
  pool.streams[0]->HangUp();
  cache.ReturnConnectedStream(std::move(other));
  pool.streams[1]->Deliver("noise");
  EXPECT_EQ(pool.returned.size(), 0u);
  pool.streams[1]->HangUp();
  EXPECT_EQ(pool.returned.size(), 1u);
  again->Close();
  cache.ReturnConnectedStream(std::move(again));
  EXPECT_EQ(pool.returned.size(), 2u);
  cache.ReturnConnectedStream(cache.RequestConnectedStream(alice, nullptr));
  EXPECT_EQ(pool.streams.size(), 3u);
}

struct OneSocketFactory : SocketFactory {
  std::unique_ptr<AsyncSocket> CreateSocket(SocketType) override { return std::move(next); }
  std::unique_ptr<AsyncSocket> CreateAsyncSocket(SocketType) override { return std::move(next); }

  test::ScriptedSocket* Supply() {
    next = std::make_unique<test::ScriptedSocket>();
    return next.get();
  }

  std::unique_ptr<test::ScriptedSocket> next;
};

TEST(SocketPools, SayWhyTheyHaveNoStream) {
  OneSocketFactory sockets;
  SslSocketFactory factory(&sockets, "agent");
  NewSocketPool new_pool(&factory);
  ReuseSocketPool reuse_pool(&factory);
  for (StreamPool* pool : std::initializer_list<StreamPool*>{&new_pool, &reuse_pool}) {
    int error = 0;
    EXPECT_EQ(pool->RequestConnectedStream({}, &error), nullptr);
    EXPECT_EQ(error, -1);
    sockets.Supply()->connect_error = SocketError::kHostUnreachable;
    EXPECT_EQ(pool->RequestConnectedStream({}, &error), nullptr);
    EXPECT_EQ(error, SocketError::kHostUnreachable);
  }
  factory.UseSsl("host");
  const AsyncSocket* const bare = sockets.Supply();
  EXPECT_EQ(factory.CreateSocket(SocketType::kStream).get(), bare);
}

TEST(SocketPools, TheReusedSocketConnectsAgainAfterItsPeerHasGone) {
  OneSocketFactory sockets;
  test::ScriptedSocket* const socket = sockets.Supply();
  ReuseSocketPool pool(&sockets);
  const auto borrow = [&] { pool.ReturnConnectedStream(pool.RequestConnectedStream({}, nullptr)); };
  borrow();
  socket->CompleteConnect();
  borrow();
  EXPECT_EQ(socket->connects.size(), 1u);
  socket->SignalCloseEvent(socket, 0);
  borrow();
  EXPECT_EQ(socket->connects.size(), 2u);
}

TEST(LoggingPoolAdapter, WrapsStreamsAndReusesItsAdapters) {
  test::ScriptedPool pool;
  pool.answers = {"a", "b"};
  LoggingPoolAdapter logging(&pool, LogSeverity::kVerbose, "label", false);
  const StreamInterface* adapter = nullptr;
  for (const char* expected : {"a", "b"}) {
    auto stream = logging.RequestConnectedStream({}, nullptr);
    if (!adapter) adapter = stream.get();
    EXPECT_EQ(stream.get(), adapter);
    std::string line;
    stream->ReadLine(&line);
    EXPECT_EQ(line, expected);
    logging.ReturnConnectedStream(std::move(stream));
    EXPECT_EQ(pool.returned.back().get(), pool.streams.back());
  }
  EXPECT_EQ(logging.RequestConnectedStream({}, nullptr), nullptr);
}

}  // namespace
}  // namespace base
