#include "p2p/base/protocol.h"

#include <iterator>

namespace p2p {
namespace {

constexpr std::string_view kProtocolNames[] = {"udp", "tcp", "ssltcp"};

}  // namespace

std::string_view ProtoToString(Protocol protocol) {
  return kProtocolNames[static_cast<size_t>(protocol)];
}

std::optional<Protocol> StringToProto(std::string_view text) {
  for (size_t i = 0; i < std::size(kProtocolNames); ++i) {
    if (kProtocolNames[i] == text) return static_cast<Protocol>(i);
  }
  return std::nullopt;
}

}  // namespace p2p
