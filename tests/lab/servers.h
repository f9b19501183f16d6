// Debian's proxies and STUN server, on the public segment. Each is ready when its constructor
// returns, and dies with its object.

#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "tests/lab/process.h"

namespace lab {

// A program that listens on a port of kServerIp.
class Server {
 public:
  virtual ~Server() = default;

  uint16_t port() const { return port_; }
  Process& process() { return *process_; }

  // Without warning, as in a crash.
  void Kill() { process_->Kill(); }
  // On the same port, with the same files.
  void Restart();

 protected:
  explicit Server(uint16_t port) : port_(port) {}

  // Throws when the program does not come up.
  void Start(Command command);
  // Whether it serves yet; by default, whether it accepts a TCP connection.
  virtual bool Answers() const;

 private:
  const uint16_t port_;
  Command command_;
  std::unique_ptr<Process> process_;
};

// With a user name, the proxies demand it and the password.

// tinyproxy, which tunnels to any port and asks for Basic authentication.
class HttpsProxy : public Server {
 public:
  explicit HttpsProxy(const std::string& user = "", const std::string& password = "");
};

// microsocks.
class SocksProxy : public Server {
 public:
  explicit SocksProxy(const std::string& user = "", const std::string& password = "");
};

// coturn, on UDP.
class StunServer : public Server {
 public:
  explicit StunServer(uint16_t port = NewPort());

 private:
  bool Answers() const override;
};

}  // namespace lab
