// A stream socket whose far end is the test itself, to stand beneath an adapter.

#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/net/async_socket.h"

namespace test {

class ScriptedSocket : public base::AsyncSocket {
 public:
  void CompleteConnect() {
    state_ = base::SocketState::kConnected;
    SignalConnectEvent(this);
  }

  // Signals for as long as the user goes on reading, and is false when the user destroyed it.
  bool Deliver(std::string_view bytes) {
    if (state_ != base::SocketState::kConnected) return true;
    incoming += bytes;
    for (size_t before = SIZE_MAX; !incoming.empty() && incoming.size() < before;) {
      before = incoming.size();
      if (!SignalReadEvent(this)) return false;
    }
    return true;
  }

  std::string TakeSent() { return std::exchange(sent_, {}); }

  int Connect(const base::SocketAddress& address) override {
    connects.push_back(address.ToString());
    state_ = base::SocketState::kConnecting;
    return Refuse(connect_error);
  }
  int Send(const void* data, size_t size) override {
    if (send_room == 0) return Refuse(send_error);
    size = std::min(size, send_room);
    send_room -= size;
    sent_.append(static_cast<const char*>(data), size);
    return static_cast<int>(size);
  }
  int Recv(void* buffer, size_t size) override {
    if (incoming.empty()) return Refuse(receive_error);
    const size_t count = incoming.copy(static_cast<char*>(buffer), size);
    incoming.erase(0, count);
    return static_cast<int>(count);
  }
  int Close() override {
    state_ = base::SocketState::kClosed;
    incoming.clear();
    return 0;
  }
  int SendTo(const void* data, size_t size, const base::SocketAddress&) override {
    return Send(data, size);
  }
  int RecvFrom(void* buffer, size_t size, base::SocketAddress*) override {
    return Recv(buffer, size);
  }
  int GetError() const override { return error_; }
  void SetError(int error) override { error_ = error; }
  base::SocketState GetState() const override { return state_; }

  base::SocketAddress GetLocalAddress() const override { return {}; }
  base::SocketAddress GetRemoteAddress() const override { return {}; }
  int Bind(const base::SocketAddress&) override { return Unsupported(); }
  int Listen(int) override { return Unsupported(); }
  std::unique_ptr<AsyncSocket> Accept(base::SocketAddress*) override { return nullptr; }
  int EstimateMTU(uint16_t*) override { return Unsupported(); }
  int SetOption(base::SocketOption, int) override { return Unsupported(); }

  std::vector<std::string> connects;
  std::string incoming;
  size_t send_room = SIZE_MAX;
  // What each call fails with when it cannot proceed.
  int connect_error = base::SocketError::kWouldBlock;
  int send_error = base::SocketError::kWouldBlock;
  int receive_error = base::SocketError::kWouldBlock;

 private:
  int Refuse(int error) {
    error_ = error;
    return -1;
  }
  int Unsupported() { return Refuse(base::SocketError::kNotSupported); }

  base::SocketState state_ = base::SocketState::kClosed;
  std::string sent_;
  int error_ = 0;
};

// Stands above a socket, and notes its events with what one Recv gives at each read event:
// "connect read(abc) close(0)".
class SocketJournal : public base::HasSlots {
 public:
  explicit SocketJournal(base::AsyncSocket* socket) {
    socket->SignalConnectEvent.Connect(this, [this](base::AsyncSocket*) { Note("connect"); });
    socket->SignalWriteEvent.Connect(this, [this](base::AsyncSocket*) { Note("write"); });
    socket->SignalReadEvent.Connect(this, [this](base::AsyncSocket* from) {
      std::string bytes(read_size, '\0');
      bytes.resize(std::max(from->Recv(bytes.data(), bytes.size()), 0));
      Note("read(" + bytes + ")");
    });
    socket->SignalCloseEvent.Connect(this, [this](base::AsyncSocket*, int error) {
      Note("close(" + std::to_string(error) + ")");
    });
  }

  std::string Take() { return std::exchange(events_, {}); }

  size_t read_size = 4096;

 private:
  void Note(const std::string& event) { events_ += (events_.empty() ? "" : " ") + event; }

  std::string events_;
};

}  // namespace test
