#include "http/http_server.h"

#include <gmock/gmock.h>

#include <vector>

#include "base/io/memory_stream.h"
#include "http/stream_counter.h"
#include "tests/support/scripted_stream.h"

namespace base {
namespace {

using test::ScriptedStream;
using testing::ElementsAre;

constexpr char kGet[] = "GET /a HTTP/1.1\r\n\r\n";

class HttpServerTest : public testing::Test, public HasSlots {
 protected:
  HttpServerTest() {
    server->SignalRequest.Connect(this, [this](HttpServer*, HttpTransaction* transaction) {
      held = transaction;
      if (respond_at_once) Echo();
    });
    server->SignalRequestComplete.Connect(this, [this](auto*, auto*, HttpError error) {
      events.push_back("sent " + std::to_string(error));
    });
    server->SignalConnectionClosed.Connect(this, [this](auto*, int id, auto& stream) {
      events.push_back("closed " + std::to_string(id));
      closed_streams.push_back(std::move(stream));
    });
  }

  ScriptedStream& Connect(StreamState state = StreamState::kOpen) {
    auto stream = std::make_unique<ScriptedStream>();
    ScriptedStream& result = *stream;
    stream->state = state;
    server->HandleConnection(std::move(stream));
    return result;
  }

  void Echo() {
    const auto& body = static_cast<MemoryStream&>(*held->request.document);
    held->response.SetSuccess(
        "t", std::make_unique<MemoryStream>(held->request.path + std::string(body.data())));
    server->Respond(held);
  }

  std::unique_ptr<HttpServer> server = std::make_unique<HttpServer>();
  bool respond_at_once = true;
  HttpTransaction* held = nullptr;
  std::vector<std::string> events;
  std::vector<std::unique_ptr<StreamInterface>> closed_streams;
};

TEST_F(HttpServerTest, KeepsAConnectionForAsLongAsTheClientWants) {
  ScriptedStream& stream = Connect(StreamState::kOpening);
  stream.incoming = "POST /a HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nhi\r\n0\r\n\r\n";
  stream.CompleteOpening();
  EXPECT_EQ(stream.TakeWritten(),
            "HTTP/1.1 200\r\nConnection: Keep-Alive\r\nContent-Length: 4\r\nContent-Type: t\r\n\r\n"
            "/ahi");
  stream.Deliver("GET /b HTTP/1.0\r\n\r\n");
  EXPECT_EQ(stream.TakeWritten(),
            "HTTP/1.1 200\r\nConnection: Close\r\nContent-Length: 2\r\nContent-Type: t\r\n\r\n/b");
  Connect().Deliver("nonsense\r\n");
  EXPECT_THAT(events, ElementsAre("sent 0", "sent 0", "closed 1", "closed 2"));
}

TEST_F(HttpServerTest, FillsInOnlyWhatTheOwnerLeftOut) {
  respond_at_once = false;
  ScriptedStream& stream = Connect();
  stream.Deliver(kGet);
  server->Respond(held);
  EXPECT_EQ(stream.TakeWritten(),
            "HTTP/1.1 500\r\nConnection: Keep-Alive\r\nContent-Length: 0\r\n\r\n");
  stream.Deliver(kGet);
  held->response.SetError(404);
  held->response.SetHeader("Connection", "bye");
  server->Respond(held);
  EXPECT_EQ(stream.TakeWritten(), "HTTP/1.1 404\r\nConnection: bye\r\nContent-Length: 0\r\n\r\n");
  EXPECT_THAT(events, ElementsAre("sent 0", "sent 0", "closed 1"));
}

TEST_F(HttpServerTest, TakesARequestBodyOfOneMebibyteAndNoMore) {
  ScriptedStream& stream = Connect();
  stream.Deliver("PUT / HTTP/1.1\r\nContent-Length: 1048576\r\n\r\n" + std::string(1 << 20, 'x'));
  stream.Deliver("PUT / HTTP/1.1\r\nContent-Length: 1048577\r\n\r\n");
  EXPECT_THAT(events, ElementsAre("sent 0", "closed 1"));
}

TEST_F(HttpServerTest, ATransactionOutlivesItsConnection) {
  respond_at_once = false;
  ScriptedStream& stream = Connect();
  stream.Deliver(kGet);
  stream.HangUp();
  Echo();
  EXPECT_THAT(events, ElementsAre("closed 1"));
  EXPECT_EQ(stream.TakeWritten(), "");
}

TEST_F(HttpServerTest, ClosingWaitsForAResponseUnlessForced) {
  ScriptedStream* const streams[] = {&Connect(), &Connect(), &Connect()};
  for (ScriptedStream* stream : streams) {
    stream->write_room = 5;
    stream->Deliver(kGet);
  }
  Connect();
  server->CloseAll(/*force=*/false);
  streams[0]->GiveRoom();
  server->Close(2, /*force=*/true);
  streams[2]->HangUp(10054);
  EXPECT_THAT(events,
              ElementsAre("closed 4", "sent 0", "closed 1", "closed 2", "sent 4", "closed 3"));
  EXPECT_THAT(streams[0]->TakeWritten(), testing::EndsWith("/a"));
  EXPECT_EQ(streams[1]->state, StreamState::kClosed);
}

TEST_F(HttpServerTest, ClosingFromTheCompletionSignalIsDeferred) {
  server->SignalRequestComplete.Connect(this, [this](auto*, HttpTransaction* transaction, auto) {
    server->CloseAll(/*force=*/true);
    events.push_back(transaction->request.path);
  });
  Connect().Deliver(kGet);
  EXPECT_THAT(events, ElementsAre("sent 0", "/a", "closed 1"));
}

TEST_F(HttpServerTest, AProgressSlotMayCloseTheConnectionInTheMiddleOfAWrite) {
  auto inner = std::make_unique<ScriptedStream>();
  inner->incoming = kGet;
  auto counter = std::make_unique<StreamCounter>(std::move(inner));
  counter->SignalBytes.Connect(this, [this](uint32_t) {
    if (held) server->CloseAll(/*force=*/true);
  });
  server->HandleConnection(std::move(counter));
  EXPECT_THAT(events, ElementsAre("closed 1"));
}

TEST_F(HttpServerTest, ASlotMayDestroyTheServer) {
  server->SignalRequestComplete.Connect(this, [this](auto...) { server.reset(); });
  Connect();
  EXPECT_FALSE(Connect().Deliver(kGet));
  EXPECT_THAT(events, ElementsAre("sent 0"));
}

TEST_F(HttpServerTest, AFloodOfRequestsIsServedOverManyEvents) {
  ScriptedStream& stream = Connect();
  stream.read_size = std::string_view(kGet).size();
  for (int request = 0; request < 100; ++request) stream.incoming += kGet;
  stream.SignalEvent(&stream, kStreamRead, 0);
  EXPECT_EQ(events.size(), 21u);
  stream.Deliver("");
  EXPECT_EQ(events.size(), 100u);
}

}  // namespace
}  // namespace base
