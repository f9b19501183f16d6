#include "http/http_server.h"

#include <utility>
#include <vector>

#include "base/io/log.h"
#include "base/io/memory_stream.h"
#include "base/thread/thread.h"
#include "http/http_base.h"

namespace base {
namespace {

// Request bodies are held in memory.
constexpr uint32_t kMaxRequestBody = 1 << 20;

}  // namespace

// One stream, and the requests that arrive on it in turn. Whatever reaches the server's signals
// may delete it, so that is the last thing that each function does.
class HttpServer::Connection : private IHttpNotify {
 public:
  Connection(int id, HttpServer* server, std::unique_ptr<StreamInterface> stream)
      : id_(id),
        server_(server),
        stream_(std::move(stream)),
        current_(std::make_unique<HttpTransaction>(id)) {}
  ~Connection() override { EndProcess(); }

  void BeginProcess() {
    engine_.set_notify(this);
    engine_.set_body_limit(kMaxRequestBody);
    engine_.Attach(stream_.get());
    if (engine_.mode() != HTTP_MODE_CONNECT) ReceiveRequest();
  }

  std::unique_ptr<StreamInterface> EndProcess() {
    engine_.set_notify(nullptr);
    engine_.Abort(HTTP_ERR_DISCONNECTED);
    engine_.Detach();
    return std::move(stream_);
  }

  void Respond(std::unique_ptr<HttpTransaction> transaction) {
    current_ = std::move(transaction);
    HttpResponseData& response = current_->response;
    if (response.headers.empty()) response.SetError(kHttpInternalServerError);
    response.ChangeHeader(HttpHeader::kConnection,
                          HttpShouldKeepAlive(current_->request) ? "Keep-Alive" : "Close",
                          HEADER_MERGE_IF_ABSENT);
    close_ = !HttpShouldKeepAlive(response);
    engine_.Send(&response);
  }

  // False when the connection is to go now, rather than after its response.
  bool DeferClose(bool force) {
    close_ = true;
    return signalling_ || (!force && engine_.mode() == HTTP_MODE_SEND);
  }

 private:
  // The parser takes a request without a length as one without a body.
  HttpError OnHeaderComplete(bool /*chunked*/, uint32_t& /*data_size*/) override {
    return HTTP_ERR_NONE;
  }

  void OnComplete(HttpMode mode, HttpError error) override {
    if (mode == HTTP_MODE_SEND) {
      signalling_ = true;
      if (!server_->SignalRequestComplete(server_, current_.get(), error)) return;
      signalling_ = false;
    }
    if (close_ || error != HTTP_ERR_NONE) return OnClosed(error);
    if (mode != HTTP_MODE_RECV) return ReceiveRequest();
    HttpTransaction* const transaction = current_.get();
    server_->lent_[id_] = std::move(current_);
    server_->SignalRequest(server_, transaction);
  }

  void OnClosed(HttpError error) override {
    LOG(kVerbose) << "HTTP connection " << id_ << " ends with error " << error;
    server_->Remove(id_);
  }

  void ReceiveRequest() {
    current_->request.Clear(/*release_document=*/true);
    current_->request.document = std::make_unique<MemoryStream>();
    current_->response.Clear(/*release_document=*/true);
    engine_.Receive(&current_->request);
  }

  const int id_;
  HttpServer* const server_;
  std::unique_ptr<StreamInterface> stream_;
  HttpBase engine_;
  std::unique_ptr<HttpTransaction> current_;  // Null while the server's owner has it.
  bool signalling_ = false;
  bool close_ = false;
};

HttpServer::HttpServer() = default;
HttpServer::~HttpServer() = default;

int HttpServer::HandleConnection(std::unique_ptr<StreamInterface> stream) {
  const int id = next_id_++;
  std::unique_ptr<Connection>& connection = connections_[id];
  connection = std::make_unique<Connection>(id, this, std::move(stream));
  connection->BeginProcess();
  return id;
}

void HttpServer::Respond(HttpTransaction* transaction) {
  auto lent = lent_.extract(transaction->connection_id);
  if (!lent) return;
  const auto connection = connections_.find(lent.key());
  if (connection != connections_.end()) connection->second->Respond(std::move(lent.mapped()));
}

void HttpServer::Close(int connection_id, bool force) { InitiateClose(connection_id, force); }

void HttpServer::CloseAll(bool force) {
  std::vector<int> ids;
  for (const auto& [id, connection] : connections_) ids.push_back(id);
  for (const int id : ids) {
    if (!InitiateClose(id, force)) return;
  }
}

bool HttpServer::InitiateClose(int connection_id, bool force) {
  const auto connection = connections_.find(connection_id);
  if (connection == connections_.end() || connection->second->DeferClose(force)) return true;
  return Remove(connection_id);
}

bool HttpServer::Remove(int connection_id) {
  const auto connection = connections_.extract(connection_id);
  if (!connection) return true;
  std::unique_ptr<StreamInterface> stream = connection.mapped()->EndProcess();
  const bool alive = SignalConnectionClosed(this, connection_id, stream);
  if (Thread* const thread = Thread::Current(); thread && stream)
    thread->Dispose(std::move(stream));
  return alive;
}

}  // namespace base
