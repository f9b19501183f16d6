// Whatever a proxy answers, and however it is cut, the user hears of at most one outcome.

#include <cstdlib>

#include "base/net/proxy_socket.h"
#include "base/text/ascii.h"
#include "tests/support/scripted_socket.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const std::string_view reply(reinterpret_cast<const char*>(data) + 2, size - 2);
  const size_t chunk = 1 + data[1];
  // These schemes would take the fuzzer into the system's provider, and from there to the network.
  const std::string lower = base::ToLowerAscii(reply);
  if (lower.find("ntlm") != lower.npos || lower.find("negotiate") != lower.npos) return 0;

  auto owned = std::make_unique<test::ScriptedSocket>();
  test::ScriptedSocket& far = *owned;
  const auto socket = base::WrapInProxy(
      std::move(owned), {data[0] % 2 ? base::ProxyType::kSocks5 : base::ProxyType::kHttps,
                         base::SocketAddress("proxy", 1), "user", base::CryptString("password")});
  int outcomes = 0;
  base::HasSlots user;
  socket->SignalConnectEvent.Connect(&user, [&](auto...) { ++outcomes; });
  socket->SignalCloseEvent.Connect(&user, [&](auto...) { ++outcomes; });

  socket->Connect(base::SocketAddress("host", 443));
  for (size_t at = 0; at < reply.size(); at += chunk) {
    if (far.GetState() == base::SocketState::kConnecting) far.CompleteConnect();
    far.Deliver(reply.substr(at, chunk));
  }
  if (outcomes > 1) std::abort();
  return 0;
}
