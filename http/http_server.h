// Answers HTTP/1.x requests on the streams that its owner hands it. The server, its streams and its
// transactions belong to the owner's thread. Any slot may respond, close connections or destroy the
// server.

#pragma once

#include <map>
#include <memory>

#include "base/io/stream.h"
#include "base/thread/signal.h"
#include "http/http_data.h"

namespace base {

struct HttpTransaction {
  explicit HttpTransaction(int connection) : connection_id(connection) {}

  const int connection_id;
  HttpRequestData request;  // Its document is a MemoryStream with the body, of at most 1 MiB.
  HttpResponseData response;
};

class HttpServer {
 public:
  HttpServer();
  // Deletes the remaining streams, and raises no signal.
  virtual ~HttpServer();

  // Returns the connection's id: 1, 2, 3 and so on.
  int HandleConnection(std::unique_ptr<StreamInterface> stream);

  // Takes back a transaction of SignalRequest, and sends its response if the connection stands.
  void Respond(HttpTransaction* transaction);

  // Without `force`, a response that is being sent is finished first.
  void Close(int connection_id, bool force);
  void CloseAll(bool force);

  // A connection has gone. A slot may take its stream, which may still be on the stack; a stream
  // that nobody takes is disposed of on the current thread.
  Signal<HttpServer*, int, std::unique_ptr<StreamInterface>&> SignalConnectionClosed;
  // The transaction is the receiver's until it calls Respond, whatever becomes of the connection.
  Signal<HttpServer*, HttpTransaction*> SignalRequest;
  // The response has failed, or the stream has taken all of it, up to the announced length.
  Signal<HttpServer*, HttpTransaction*, HttpError> SignalRequestComplete;

 private:
  class Connection;

  // Both are false when a slot destroyed the server.
  bool InitiateClose(int connection_id, bool force);
  bool Remove(int connection_id);

  std::map<int, std::unique_ptr<Connection>> connections_;
  std::map<int, std::unique_ptr<HttpTransaction>> lent_;  // By connection id.
  int next_id_ = 1;
};

}  // namespace base
