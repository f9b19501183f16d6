// Debian's XMPP server on the public segment, for the domain kServerName. It demands STARTTLS.

#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/lab/certificates.h"
#include "tests/lab/servers.h"

namespace lab {

struct ProsodyOptions {
  std::vector<std::string> accounts = {"alice", "bob", "carol"};
  // Pairs of accounts that start on each other's roster, subscribed both ways.
  std::vector<std::pair<std::string, std::string>> friends;
  // Whether the server keeps messages for an account that is offline, and hands them over at its
  // next log-in.
  bool offline_messages = false;
  Flaw certificate_flaw = Flaw::kNone;
  uint16_t port = 5222;
  // Lua for the global section of its configuration, where it overrides the lab's settings.
  std::string settings;
};

class Prosody : public Server {
 public:
  static constexpr char kRoomService[] = "conference.lab.example";

  static std::string Jid(const std::string& account) { return account + "@" + kServerName; }
  static std::string Password(const std::string& account) { return account + "-password"; }

  explicit Prosody(const ProsodyOptions& options = {});

 private:
  void WriteAccount(const std::string& account, const ProsodyOptions& options) const;
  std::filesystem::path WriteConfiguration(const ProsodyOptions& options) const;

  const std::filesystem::path folder_;
};

}  // namespace lab
