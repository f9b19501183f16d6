/*
 * Accepts connections on one thread and serves each on another, where an optional TLS handshake
 * comes before the test's handler. Connections and their threads stay in lists until the server is
 * destroyed, which shuts every socket down to wake blocked calls and then joins the threads. A
 * handler must therefore return once its reads come back empty.
 */
#include "tests/lab/stream_server.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/ssl.h>
#include <sys/socket.h>

#include <csignal>

#include "tests/lab/network.h"
#include "tests/lab/sockets.h"

namespace lab {
namespace {

void Enable(const Descriptor& socket, int tcp_option) {
  const int on = 1;
  setsockopt(socket.get(), IPPROTO_TCP, tcp_option, &on, sizeof on);
}

}  // namespace

// Neither data nor acknowledgements are held back: those 40 ms would swamp what a benchmark times.
Connection::Connection(Descriptor socket) : socket_(std::move(socket)) {
  Enable(socket_, TCP_NODELAY);
}

// SSL_free accepts null, as on a plain connection. The socket is closed after it, as a member.
Connection::~Connection() { SSL_free(tls_); }

bool Connection::StartTls(const Certificate& certificate) {
  SSL_CTX* context = SSL_CTX_new(TLS_server_method());
  SSL_CTX_use_certificate_chain_file(context, certificate.file.c_str());
  SSL_CTX_use_PrivateKey_file(context, certificate.key_file.c_str(), SSL_FILETYPE_PEM);
  tls_ = SSL_new(context);
  // The SSL object holds its own reference to the context, so this gives up only ours.
  SSL_CTX_free(context);
  SSL_set_fd(tls_, socket_.get());
  return SSL_accept(tls_) == 1;
}

std::string Connection::Read() {
  // Linux may drop this mode again by itself, so it is set before each read.
  Enable(socket_, TCP_QUICKACK);
  char block[16384];
  const ssize_t count =
      tls_ ? SSL_read(tls_, block, sizeof block) : read(socket_.get(), block, sizeof block);
  // An error looks the same as the end of the stream.
  return count > 0 ? std::string(block, count) : "";
}

bool Connection::Write(std::string_view bytes) {
  const int size = static_cast<int>(bytes.size());
  return size ==
         (tls_ ? SSL_write(tls_, bytes.data(), size) : write(socket_.get(), bytes.data(), size));
}

void Echo(Connection& connection) {
  for (std::string bytes; !(bytes = connection.Read()).empty();) connection.Write(bytes);
}

StreamServer::StreamServer(Handler handler, std::optional<Certificate> certificate, uint16_t port)
    : handler_(std::move(handler)), certificate_(std::move(certificate)), port_(port) {
  // Held while the listener is made, since a socket belongs to the host its thread is on at that
  // time.
  const Visit visit = EnterPublicSegment();
  listener_ = ListenTcp({kServerIp, port});
  acceptor_ = std::thread([this] { AcceptAll(); });
}

StreamServer::~StreamServer() {
  // Makes the blocked accept fail. Once the acceptor is joined, neither list can grow, and both
  // can be walked without a lock.
  shutdown(listener_.get(), SHUT_RDWR);
  acceptor_.join();
  for (const Connection& connection : connections_) shutdown(connection.socket_.get(), SHUT_RDWR);
  for (std::thread& thread : threads_) thread.join();
}

void StreamServer::AcceptAll() {
  // Only on the server's threads: one that the code under test raises must still be fatal.
  sigset_t broken_pipe;
  sigemptyset(&broken_pipe);
  sigaddset(&broken_pipe, SIGPIPE);
  // Threads inherit this mask, so the serving threads started below have it too, and a write to a
  // closed connection returns an error there.
  pthread_sigmask(SIG_BLOCK, &broken_pipe, nullptr);

  for (int fd; (fd = accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC)) >= 0;) {
    // A list never moves its elements, so the pointer stays valid while more connections arrive.
    Connection* connection = &connections_.emplace_back(Descriptor(fd, "accept"));
    threads_.emplace_back([this, connection] { Serve(*connection); });
  }
}

void StreamServer::Serve(Connection& connection) {
  if (!certificate_ || connection.StartTls(*certificate_)) handler_(connection);
  if (connection.tls_) SSL_shutdown(connection.tls_);
  // The client sees the end of the stream, but the descriptor stays open until the server goes.
  // The destructor's shutdown thus can't hit a number that was reused.
  shutdown(connection.socket_.get(), SHUT_WR);
}

}  // namespace lab
