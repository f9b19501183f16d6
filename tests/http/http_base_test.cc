#include "http/http_base.h"

#include <gmock/gmock.h>

#include <cerrno>
#include <vector>

#include "base/io/memory_stream.h"
#include "tests/support/captured_log.h"
#include "tests/support/scripted_stream.h"

namespace base {
namespace {

using test::ScriptedStream;
using testing::ElementsAre;
using testing::Pair;

constexpr char kChunkedHead[] = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";

// An engine on a scripted stream, and all that it reports.
struct Rig : IHttpNotify {
  Rig() {
    engine->set_notify(this);
    engine->Attach(&stream);
  }

  HttpError OnHeaderComplete(bool, uint32_t& data_size) override {
    announced = data_size;
    data_size = size_override.value_or(data_size);
    return HTTP_ERR_NONE;
  }
  void OnComplete(HttpMode, HttpError error) override { results.push_back(error); }
  void OnClosed(HttpError error) override { closes.push_back(error); }

  void Receive(std::string_view bytes) {
    if (!response.document) response.document = std::make_unique<StringStream>(body);
    engine->Receive(&response);
    stream.Deliver(bytes);
  }

  ScriptedStream stream;
  std::unique_ptr<HttpBase> engine = std::make_unique<HttpBase>();
  HttpResponseData response;
  std::string body;
  uint32_t announced = 0;
  std::optional<uint32_t> size_override;
  std::vector<HttpError> results;
  std::vector<HttpError> closes;
};

TEST(HttpBase, AMessageParsesTheSameHoweverItIsCut) {
  const std::string chunked = kChunkedHead;
  const std::string head = "HTTP/1.1 200 OK\r\n";
  const struct {
    std::string message;
    HttpError error;
    const char* body;
  } kCases[] = {
      {head + "content-length:  5 \r\n\r\nhello, and more", HTTP_ERR_NONE, "hello"},
      {"HTTP/1.0 200\nContent-Length: 0\n\n", HTTP_ERR_NONE, ""},
      {head + "\r\nno length, no body", HTTP_ERR_NONE, ""},
      {chunked + "2\r\nhe\r\n0000000A\r\n0123456789\r\n0\r\nTrailer: x\r\n\r\n", HTTP_ERR_NONE,
       "he0123456789"},
      {head + "Content-Length: 0\r\nTransfer-Encoding: CHUNKED\r\n\r\n1\r\nx\r\n0\r\n\r\n",
       HTTP_ERR_NONE, "x"},
      {head + "Transfer-Encoding: identity\r\nContent-Length: 1\r\n\r\nx", HTTP_ERR_NONE, "x"},
      {"\r\n" + head, HTTP_ERR_PROTOCOL, ""},
      {head + "no colon\r\n", HTTP_ERR_PROTOCOL, ""},
      {head + "Transfer-Encoding: gzip\r\n", HTTP_ERR_PROTOCOL, ""},
      {head + "Content-Length: many\r\n", HTTP_ERR_PROTOCOL, ""},
      {head + "Content-Length: -1\r\n", HTTP_ERR_PROTOCOL, ""},
      {head + "Content-Length: 4294967295\r\n", HTTP_ERR_PROTOCOL, ""},
      {head + "Content-Length: 4294967297\r\n", HTTP_ERR_PROTOCOL, ""},
      {chunked + "5;ext=1\r\n", HTTP_ERR_PROTOCOL, ""},
      {chunked + "\r\n", HTTP_ERR_PROTOCOL, ""},
      {chunked + "-1\r\n", HTTP_ERR_PROTOCOL, ""},
      {chunked + "100000001\r\n", HTTP_ERR_PROTOCOL, ""},
      {chunked + "1\r\nxy\r\n", HTTP_ERR_PROTOCOL, "x"},
  };
  for (const auto& c : kCases) {
    for (size_t read_size = 1; read_size <= c.message.size(); ++read_size) {
      Rig rig;
      rig.stream.read_size = read_size;
      rig.Receive(c.message);
      ASSERT_THAT(rig.results, ElementsAre(c.error)) << c.message << " by " << read_size;
      ASSERT_EQ(rig.body, c.body) << c.message << " by " << read_size;
    }
  }
}

TEST(HttpBase, KeepsReceivedHeadersAndReadsLengthsAsUnsigned) {
  Rig rig;
  rig.Receive("HTTP/1.1 206 Partial\r\nX: 1:2\r\nx:\r\nContent-Length: 4000000000\r\n\r\nabc");
  EXPECT_THAT(rig.response.headers,
              ElementsAre(Pair("Content-Length", "4000000000"), Pair("X", "1:2,")));
  EXPECT_EQ(rig.announced, 4'000'000'000u);
  EXPECT_EQ(rig.engine->mode(), HTTP_MODE_RECV);
}

TEST(HttpBase, MovesABodyOfThreeGibibytes) {
  // Takes and gives any amount without touching it, after what the test has queued.
  struct Bottomless : ScriptedStream {
    StreamResult Read(void* buffer, size_t size, size_t* count, int* error) override {
      return incoming.empty() ? Moved(size, count)
                              : ScriptedStream::Read(buffer, size, count, error);
    }
    StreamResult Write(const void*, size_t size, size_t* count, int*) override {
      taken += size;
      return Moved(size, count);
    }
    uint64_t taken = 0;
  };
  constexpr uint64_t kSize = uint64_t{3} << 30;
  const std::string head = "HTTP/1.1 200\r\nContent-Length: 3221225472\r\n\r\n";
  Bottomless stream;
  stream.incoming = head;
  Rig rig;
  rig.engine->Detach();
  rig.engine->Attach(&stream);
  rig.response.document = std::make_unique<Bottomless>();

  rig.engine->Receive(&rig.response);
  while (rig.results.empty()) stream.SignalEvent(&stream, kStreamRead, 0);
  EXPECT_EQ(static_cast<Bottomless&>(*rig.response.document).taken, kSize);
  rig.engine->Send(&rig.response);
  EXPECT_EQ(stream.taken, head.size() + kSize);
  EXPECT_THAT(rig.results, ElementsAre(HTTP_ERR_NONE, HTTP_ERR_NONE));
}

TEST(HttpBase, BoundsWhatAPeerCanMakeItHold) {
  std::string many_headers = "HTTP/1.1 200\r\n";
  while (many_headers.size() < (2 << 20)) many_headers += "X: " + std::string(1000, 'x') + "\r\n";
  const std::string kMessages[] = {
      "HTTP/1.1 200\r\nX: " + std::string(65533, 'x'),
      many_headers,
      "HTTP/1.1 200\r\nContent-Length: 5\r\n\r\n",
      std::string(kChunkedHead) + "4\r\nabcd\r\n1\r\ne",
  };
  for (const std::string& message : kMessages) {
    Rig rig;
    rig.engine->set_body_limit(4);
    rig.Receive(message);
    EXPECT_THAT(rig.results, ElementsAre(HTTP_ERR_OVERFLOW)) << message.substr(0, 60);
  }
}

TEST(HttpBase, GivesTheThreadBackAfter21Reads) {
  Rig rig;
  rig.Receive("HTTP/1.1 200\r\nContent-Length: 100\r\n\r\n");
  rig.stream.read_size = 1;
  rig.stream.incoming.assign(100, 'x');
  rig.stream.SignalEvent(&rig.stream, kStreamRead, 0);
  EXPECT_EQ(rig.body.size(), 21u);
}

TEST(HttpBase, ACloseEndsTheMessageByItsError) {
  const struct {
    int error;
    std::optional<uint32_t> size;
    HttpError result;
  } kCases[] = {
      {0, SIZE_UNKNOWN, HTTP_ERR_NONE},
      {0, std::nullopt, HTTP_ERR_DISCONNECTED},
      {10054, SIZE_UNKNOWN, HTTP_ERR_SOCKET},
      {10013, std::nullopt, HTTP_ERR_SOCKET_ACCESS},
      {static_cast<int>(0x80090328), std::nullopt, HTTP_ERR_CERT_EXPIRED},
  };
  for (const auto& c : kCases) {
    Rig rig;
    rig.size_override = c.size;
    rig.Receive("HTTP/1.1 200\r\nContent-Length: 9\r\n\r\nabc");
    rig.stream.HangUp(c.error);
    EXPECT_THAT(rig.results, ElementsAre(c.result)) << c.error;
    EXPECT_EQ(rig.body, "abc");
    EXPECT_FALSE(rig.engine->IsConnected());

    rig.engine->Send(&rig.response);
    EXPECT_THAT(rig.closes, ElementsAre(HTTP_ERR_SOCKET));
  }
}

TEST(HttpBase, AWriteThatFailsEndsTheMessageAndClosesTheStream) {
  Rig rig;
  rig.stream.write_room = 5;
  rig.stream.write_error = 10054;
  rig.engine->Send(&rig.response);
  EXPECT_THAT(rig.results, ElementsAre(HTTP_ERR_SOCKET));
  EXPECT_FALSE(rig.engine->IsConnected());
}

TEST(HttpBase, DocumentErrorsAreToldApartInBothDirections) {
  const std::pair<int, HttpError> kCases[] = {{ENOSPC, HTTP_ERR_DISK_FULL},
                                              {EACCES, HTTP_ERR_FILE_ACCESS},
                                              {EBADF, HTTP_ERR_FILE_ACCESS},
                                              {EIO, HTTP_ERR_STREAM},
                                              {0, HTTP_ERR_STREAM}};
  for (const auto& [error, result] : kCases) {
    auto document = std::make_unique<ScriptedStream>();
    document->write_room = 1;
    document->read_error = document->write_error = error;
    Rig rig;
    rig.response.document = std::move(document);
    rig.Receive("HTTP/1.1 200\r\nContent-Length: 2\r\n\r\nab");
    rig.engine->Send(&rig.response);
    EXPECT_THAT(rig.results, ElementsAre(result, result)) << error;
  }
}

TEST(HttpBase, SendsChunksThroughAStreamThatKeepsBlocking) {
  Rig rig;
  rig.response.status = 200;
  rig.response.SetHeader("Transfer-Encoding", "chunked");
  rig.response.SetHeader("A", "first");
  rig.response.document = std::make_unique<MemoryStream>(std::string(65524, 'x') + "abc");
  rig.stream.write_room = 0;
  rig.engine->Send(&rig.response);
  EXPECT_EQ(rig.engine->Detach(), nullptr);
  while (rig.results.empty()) rig.stream.GiveRoom(7);

  EXPECT_THAT(rig.results, ElementsAre(HTTP_ERR_NONE));
  EXPECT_EQ(rig.stream.TakeWritten(),
            "HTTP/1.1 200\r\nA: first\r\nTransfer-Encoding: chunked\r\n\r\n0000fff4\r\n" +
                std::string(65524, 'x') + "\r\n00000003\r\nabc\r\n0\r\n\r\n");
  EXPECT_EQ(rig.engine->Detach(), &rig.stream);
}

TEST(HttpBase, SendsMoreHeadersThanItsBufferHoldsButSkipsOneThatNeverFits) {
  const std::string large(40'000, 'x');
  const test::CapturedLog quiet;
  Rig rig;
  rig.response.SetHeader("A", large);
  rig.response.SetHeader("B", large);
  rig.response.SetHeader("C", large + large);
  rig.engine->Send(&rig.response);
  EXPECT_THAT(rig.results, ElementsAre(HTTP_ERR_NONE));
  EXPECT_TRUE(rig.stream.TakeWritten() ==
              "HTTP/1.1 500\r\nA: " + large + "\r\nB: " + large + "\r\n\r\n");
}

TEST(HttpBase, HoldsADocumentToItsAnnouncedLength) {
  for (const std::string content : {"ab", "abcdef"}) {
    Rig rig;
    rig.response.SetHeader("Content-Length", "4");
    rig.response.document = std::make_unique<MemoryStream>(content);
    rig.engine->Send(&rig.response);
    EXPECT_EQ(rig.stream.TakeWritten(),
              "HTTP/1.1 500\r\nContent-Length: 4\r\n\r\n" + content.substr(0, 4));
    EXPECT_THAT(rig.results, ElementsAre(content.size() < 4 ? HTTP_ERR_STREAM : HTTP_ERR_NONE));
  }
}

TEST(HttpBase, NeverWritesALineBreakOfItsUser) {
  const char* const kCases[][3] = {
      {"/a\r\nEvil: 1", "X", "y"}, {"/a", "X\nEvil", "y"}, {"/a", "X", "y\rEvil: 1"}};
  for (const auto& [path, name, value] : kCases) {
    Rig rig;
    HttpRequestData request;
    request.path = path;
    request.SetHeader(name, value);
    rig.engine->Send(&request);
    EXPECT_THAT(rig.results, ElementsAre(HTTP_ERR_PROTOCOL));
    EXPECT_EQ(rig.stream.TakeWritten(), "");
  }
}

}  // namespace
}  // namespace base
