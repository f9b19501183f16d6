// Lets the lab drive the Windows socket stack. Each line is answered by one: a result, or the error
// in hexadecimal.
//
//   echo PORT NAME verify|ignore SIZE    sends over TLS; "ok" if it all comes back
//   listen PORT                          counts what comes over TLS before an orderly close
//   tunnel PORT USER PASSWORD            gives what an HTTPS proxy says first through its tunnel

#include <iostream>
#include <sstream>

#include "base/text/random.h"
#include "tests/lab/net/client.h"
#include "tests/peer/words.h"

namespace {

using lab::SocketClient;
using peer::Words;

std::string ErrorOf(const SocketClient& client) {
  return (std::ostringstream() << std::hex << client.close_error().value_or(0)).str();
}

std::string Echo(const Words& words) {
  SocketClient client;
  client.socket().SetIgnoreBadCert(words.at(3) == "ignore");
  client.socket().StartSSL(words.at(2), false);
  if (!client.Connect(std::stoi(words.at(1)))) return ErrorOf(client);
  const std::string data = base::CreateRandomString(std::stoi(words.at(4)));
  return client.Exchange(data, data.size()) == data ? "ok" : ErrorOf(client);
}

std::string Listen(const Words& words) {
  SocketClient client;
  client.socket().StartSSL(lab::kServerName, false);
  if (!client.Connect(std::stoi(words.at(1)))) return ErrorOf(client);
  return std::to_string(client.Exchange("", SIZE_MAX).size());
}

std::string Tunnel(const Words& words) {
  SocketClient client(
      lab::ProxyAt(base::ProxyType::kHttps, std::stoi(words.at(1)), words.at(2), words.at(3)));
  if (!client.Connect(443)) return ErrorOf(client);
  return client.Exchange("", 1).c_str();
}

}  // namespace

int main() {
  for (std::string line; std::getline(std::cin, line);) {
    const Words words = peer::SplitWords(line);
    const auto run = words[0] == "echo" ? Echo : words[0] == "listen" ? Listen : Tunnel;
    std::cout << peer::JoinWords({run(words)}) << std::endl;
  }
}
