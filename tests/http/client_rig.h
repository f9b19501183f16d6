// An HTTP client whose servers are the test itself.

#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "base/io/memory_stream.h"
#include "http/http_client.h"
#include "http/stream_pool.h"
#include "tests/support/scripted_stream.h"

namespace test {

// Hands out a new stream for each request, with the next answer waiting in it.
struct ScriptedPool : base::StreamPool {
  std::unique_ptr<base::StreamInterface> RequestConnectedStream(const base::SocketAddress& remote,
                                                                int* /*error*/) override {
    if (answers.empty()) return nullptr;
    auto stream = std::make_unique<ScriptedStream>();
    stream->state = first_state;
    stream->incoming = answers.front();
    answers.pop_front();
    remotes.push_back(remote.ToString());
    streams.push_back(stream.get());
    return stream;
  }
  void ReturnConnectedStream(std::unique_ptr<base::StreamInterface> stream) override {
    returned.push_back(std::move(stream));
  }

  std::deque<std::string> answers;
  base::StreamState first_state = base::StreamState::kOpen;
  std::vector<std::string> remotes;
  std::vector<ScriptedStream*> streams;
  std::vector<std::unique_ptr<base::StreamInterface>> returned;
};

// `headers` end with a line end each.
inline std::string Answer(int status, const std::string& headers, const std::string& body = "") {
  return "HTTP/1.1 " + std::to_string(status) + "\r\n" + headers +
         "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

struct ClientRig : base::HasSlots {
  ClientRig() {
    client->SignalComplete.Connect(this, [this](auto*, auto error) { results.push_back(error); });
  }

  // Starts the prepared request.
  void Exchange(std::deque<std::string> answers) {
    pool.answers = std::move(answers);
    body.clear();
    results.clear();
    client->response().document = std::make_unique<base::StringStream>(body);
    client->Start();
  }
  void Get(std::string_view url, std::deque<std::string> answers) {
    client->PrepareGet(url);
    Exchange(std::move(answers));
  }

  ScriptedPool pool;
  std::string body;
  std::vector<base::HttpError> results;
  std::unique_ptr<base::HttpClient> client = std::make_unique<base::HttpClient>("agent", &pool);
};

}  // namespace test
