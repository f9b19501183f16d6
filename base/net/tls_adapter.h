// The states and buffers of an SSLAdapter. Each platform derives from it to supply a TlsEngine.
//
// A send is always taken whole, and what the network cannot take yet waits here. A read event
// takes a bounded amount from the network, and whatever it decrypts waits here for the user, who is
// reminded of it until it is gone. What arrived before the end of the connection is delivered
// before the close event. Owner and thread are as for any adapter.

#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "base/net/ssl_adapter.h"
#include "base/net/tls_engine.h"
#include "base/thread/message.h"

namespace base {

class TlsAdapter : public SSLAdapter, public MessageHandler {
 public:
  using SSLAdapter::SSLAdapter;

  int StartSSL(std::string_view host_name, bool restartable) override;

  int Send(const void* data, size_t size) override;
  int Recv(void* buffer, size_t size) override;
  int Close() override;
  SocketState GetState() const override;
  size_t unsent_size() const override { return connection_.output.view().size(); }

 protected:
  // One for each connection.
  virtual std::unique_ptr<TlsEngine> CreateEngine() = 0;

 private:
  enum class State { kNone = 0, kWait = 1, kConnecting = 2, kConnected = 3, kError = 4 };

  // Bytes that leave from the front in many small steps, without the rest moving at each.
  class Backlog {
   public:
    std::string* tail() { return &bytes_; }
    std::string_view view() const { return {bytes_.data() + taken_, bytes_.size() - taken_}; }
    bool empty() const { return bytes_.empty(); }
    void Take(size_t count);

   private:
    std::string bytes_;
    size_t taken_ = 0;
  };

  struct Connection {
    std::unique_ptr<TlsEngine> engine;
    std::string input;  // Not yet consumed by the engine.
    Backlog output;
    Backlog readable;
    bool close_pending = false;  // Held back until `readable` is empty.
    bool close_reported = false;
    bool reminder_pending = false;
  };

  void OnConnectEvent(AsyncSocket* socket) override;
  void OnReadEvent(AsyncSocket* socket) override;
  void OnWriteEvent(AsyncSocket* socket) override;
  void OnCloseEvent(AsyncSocket* socket, int error) override;
  void OnMessage(Message& message) override;

  // Each returns 0 or an error, and emits nothing.
  int BeginHandshake();
  int ContinueHandshake();
  int Decrypt();
  // Up to `limit` bytes, fewer when the network has no more.
  int ReceiveInput(size_t limit);
  int SendOutput();

  // Whether the user may send and receive. If not, the error says why.
  bool CheckOpen();
  void PostReminder();
  // Whether the end of the connection is now held back behind bytes for the user.
  bool KeepLastWords();
  void SetFailed(int error);

  // The user may destroy the adapter in these.
  void Fail(int error);
  void OnConnectionLost(int error);
  void ReportClose(int error);

  State state_ = State::kNone;
  std::string host_name_;
  bool restartable_ = false;
  int failure_ = SocketError::kNone;
  Connection connection_;
};

}  // namespace base
