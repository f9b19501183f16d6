#include "tests/lab/servers.h"

#include "tests/lab/network.h"
#include "tests/lab/sockets.h"

namespace lab {

void Server::Restart() {
  const Visit visit = EnterPublicSegment();
  process_.reset();
  process_ = std::make_unique<Process>(command_);
  if (!WaitFor([this] { return !process_->running() || Answers(); }) || !process_->running()) {
    throw Error(command_[0] + " did not come up");
  }
}

void Server::Start(Command command) {
  command_ = std::move(command);
  Restart();
}

bool Server::Answers() const { return CanConnect({kServerIp, port_}); }

HttpsProxy::HttpsProxy(const std::string& user, const std::string& password) : Server(NewPort()) {
  std::string settings = "Port " + std::to_string(port()) + "\nListen " + kServerIp +
                         "\nTimeout 600\nMaxClients 100\nLogLevel Connect\n";
  if (!user.empty()) settings += "BasicAuth " + user + " " + password + "\n";
  const std::filesystem::path file = NewFolder("tinyproxy") / "tinyproxy.conf";
  WriteFile(file, settings);
  Start({"tinyproxy", "-d", "-c", file});
}

SocksProxy::SocksProxy(const std::string& user, const std::string& password) : Server(NewPort()) {
  Command command = {"microsocks", "-i", kServerIp, "-p", std::to_string(port())};
  if (!user.empty()) command.insert(command.end(), {"-u", user, "-P", password});
  Start(command);
}

StunServer::StunServer(uint16_t port) : Server(port) {
  Start({"turnserver", "-n", "--stun-only", "--no-cli", "--no-tcp", "--no-tls", "--no-dtls",
         "--listening-ip", kServerIp, "--listening-port", std::to_string(port), "--relay-ip",
         kServerIp, "--relay-threads=0", "--log-file=stdout", "--pidfile=pid", "--userdb=users"});
}

bool StunServer::Answers() const {
  using std::string_view_literals::operator""sv;
  constexpr std::string_view kBindingRequest = "\0\1\0\0sixteen byte id."sv;
  const UdpSocket socket;
  socket.Send({kServerIp, port()}, kBindingRequest);
  return socket.Receive(Duration(20)).has_value();
}

}  // namespace lab
