// Plain blocking sockets, with which the lab and its tests probe the network. They are made on the
// host where the calling thread is.

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tests/lab/descriptor.h"

namespace lab {

struct Endpoint {
  bool operator==(const Endpoint&) const = default;

  std::string ip;
  uint16_t port = 0;
};

Descriptor ListenTcp(const Endpoint& local);
// Whether a connection is accepted within the limit.
bool CanConnect(const Endpoint& remote, Duration limit = kPatience);

class UdpSocket {
 public:
  struct Datagram {
    Endpoint from;
    std::string bytes;
  };

  explicit UdpSocket(uint16_t port = 0);

  void Send(const Endpoint& to, std::string_view bytes) const;
  std::optional<Datagram> Receive(Duration limit = kPatience) const;

 private:
  const Descriptor socket_;
};

}  // namespace lab
