#include "tests/lab/relay_server.h"

#include "tests/lab/lab.h"
#include "tests/lab/network.h"

namespace lab {

RelayServer::RelayServer() {
  const Visit visit = EnterPublicSegment();
  server_ =
      std::make_unique<test::RelayServer>(&thread_, base::SocketAddress::StringToIP(kServerIp));
  thread_.Start();
}

RelayServer::~RelayServer() { thread_.Stop(); }

}  // namespace lab
