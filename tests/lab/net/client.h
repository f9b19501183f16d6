// Drives the library's socket stack on the calling thread, in the manner of a blocking socket.

#pragma once

#include <memory>
#include <optional>
#include <string>

#include "base/net/proxy_socket.h"
#include "base/net/socket_server.h"
#include "base/net/ssl_adapter.h"
#include "base/thread/thread.h"
#include "tests/lab/lab.h"

namespace lab {

inline base::ProxyInfo ProxyAt(base::ProxyType type, uint16_t port, const std::string& user = "",
                               const std::string& password = "") {
  return {type, base::SocketAddress(kServerIp, port), user, base::CryptString(password)};
}

// Handlers note events in the fields, and RunUntil processes messages on the calling thread until
// those fields meet a condition.
class SocketClient : public base::HasSlots {
 public:
  explicit SocketClient(const base::ProxyInfo& proxy = {})
      : socket_(base::SSLAdapter::Create(base::WrapInProxy(
            thread_.socketserver()->CreateAsyncSocket(base::SocketType::kStream), proxy))) {
    socket_->SignalConnectEvent.Connect(this, [this](auto...) { connected_ = true; });
    socket_->SignalWriteEvent.Connect(this, [this](auto...) { Flush(); });
    socket_->SignalReadEvent.Connect(this, &SocketClient::OnRead);
    socket_->SignalCloseEvent.Connect(this, [this](auto*, int error) { close_error_ = error; });
  }

  base::SSLAdapter& socket() { return *socket_; }
  std::optional<int> close_error() const { return close_error_; }

  bool Connect(uint16_t port) {
    socket_->Connect(base::SocketAddress(kServerName, port));
    return AwaitConnectEvent();
  }

  bool AwaitConnectEvent() {
    RunUntil([this] { return connected_; });
    // Clears the flag for the next wait: StartSSL in mid-connection brings a second connect event,
    // and a stale true would end that wait at once.
    return std::exchange(connected_, false);
  }

  // Sends, and waits for `count` bytes or the close.
  std::string Exchange(const std::string& bytes, size_t count) {
    unsent_ += bytes;
    Flush();
    // A close ends the wait too, so the result can be shorter than count. It can also be longer,
    // as everything received is handed over.
    RunUntil([&] { return received_.size() >= count; });
    return std::exchange(received_, {});
  }

 private:
  void RunUntil(const std::function<bool()>& condition) {
    const bool ended = WaitFor([&] {
      thread_.ProcessMessages(5);
      return close_error_ || condition();
    });
    if (!ended) throw Error("the socket fell silent");
  }

  void Flush() {
    // If Send takes 4 of 10 bytes, the loop step erases those 4 and the next round offers 6. When
    // Send takes nothing, the return skips the erase and the rest waits for a write event.
    for (int count = 0; !unsent_.empty(); unsent_.erase(0, count)) {
      count = socket_->Send(unsent_.data(), unsent_.size());
      if (count <= 0) return;
    }
  }

  void OnRead(base::AsyncSocket* socket) {
    char block[5000];
    const int count = socket->Recv(block, sizeof block);
    if (count > 0) received_.append(block, count);
  }

  // Declared before socket_, which is built on this thread's socket server and so has to be
  // destroyed first.
  base::AutoThread thread_;
  const std::unique_ptr<base::SSLAdapter> socket_;
  bool connected_ = false;
  std::optional<int> close_error_;
  std::string unsent_, received_;
};

}  // namespace lab
