// A TCP or TLS server on the public segment, inside this process, whose behaviour the test writes.

#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "tests/lab/certificates.h"
#include "tests/lab/descriptor.h"

struct ssl_st;

namespace lab {

// One accepted connection. Its calls block.
class Connection {
 public:
  explicit Connection(Descriptor socket);
  ~Connection();

  // Runs the server's side of a handshake. From then on everything is encrypted.
  bool StartTls(const Certificate& certificate);

  // Some bytes; none at the end of the stream.
  std::string Read();
  bool Write(std::string_view bytes);

 private:
  friend class StreamServer;

  const Descriptor socket_;
  ssl_st* tls_ = nullptr;
};

// Writes back what it reads.
void Echo(Connection& connection);

class StreamServer {
 public:
  // Runs on a thread of its own for each connection, which is shut down when it returns.
  using Handler = std::function<void(Connection&)>;

  // With a certificate, a connection reaches the handler after its handshake.
  explicit StreamServer(Handler handler = Echo, std::optional<Certificate> certificate = {},
                        uint16_t port = NewPort());
  ~StreamServer();

  uint16_t port() const { return port_; }

 private:
  void AcceptAll();
  void Serve(Connection& connection);

  const Handler handler_;
  const std::optional<Certificate> certificate_;
  const uint16_t port_;
  Descriptor listener_;
  std::list<Connection> connections_;
  std::list<std::thread> threads_;
  std::thread acceptor_;
};

}  // namespace lab
