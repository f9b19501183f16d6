// A socket under test, with a record of its events.

#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/net/async_socket.h"

namespace test {

struct SocketProbe : base::HasSlots {
  explicit SocketProbe(std::unique_ptr<base::AsyncSocket> watched) : socket(std::move(watched)) {
    socket->SignalReadEvent.Connect(this, [this](base::AsyncSocket*) { ++reads; });
    socket->SignalWriteEvent.Connect(this, [this](base::AsyncSocket*) { ++writes; });
    socket->SignalConnectEvent.Connect(this, [this](base::AsyncSocket*) { ++connects; });
    socket->SignalCloseEvent.Connect(this, [this](base::AsyncSocket*, int error) {
      ++closes;
      close_error = error;
    });
  }

  base::AsyncSocket* operator->() const { return socket.get(); }

  int Send(std::string_view data) { return socket->Send(data.data(), data.size()); }
  int SendTo(std::string_view data, const base::SocketAddress& address) {
    return socket->SendTo(data.data(), data.size(), address);
  }
  // What one receive yields; nothing when it fails.
  std::string Receive(size_t room = 100'000, base::SocketAddress* sender = nullptr) {
    std::string data(room, '\0');
    const int count =
        sender ? socket->RecvFrom(data.data(), room, sender) : socket->Recv(data.data(), room);
    data.resize(count < 0 ? 0 : count);
    return data;
  }

  std::unique_ptr<base::AsyncSocket> socket;
  int reads = 0;
  int writes = 0;
  int connects = 0;
  int closes = 0;
  std::optional<int> close_error;
};

}  // namespace test
