/*
 * Writes a server's accounts, rosters and configuration to a new folder, and then starts Prosody
 * on it. Accounts and friendships become files in its storage, and the other options go into the
 * configuration, whose path is passed on the command line. The server reads all of this, so it
 * must be written before Start.
 */
#include "tests/lab/prosody.h"

#include <cctype>
#include <cstdio>

namespace lab {
namespace {

constexpr char kModules[] =
    R"("roster", "saslauth", "tls", "disco", "private", "vcard", "blocklist", "ping")";
constexpr char kSettings[] = R"(
run_as_root = true
modules_disabled = { "s2s", "s2s_auth_certs" }
authentication = "internal_plain"
network_settings = { nagle = false }
log = { info = "*console" }
)";

// A long bracket in Lua takes quotes and backslashes as they are; the text must not hold the
// closing "]==]" itself.
std::string Quoted(const std::string& text) { return "[==[" + text + "]==]"; }

// As Prosody's storage spells a name in a path.
std::string FileName(std::string_view name) {
  std::string spelled;
  for (const unsigned char c : name) {
    char escape[4];
    // The name "a.b" becomes "a%2eb". The character is unsigned because isalnum takes no negative
    // character values and %02x must stay at two digits.
    std::snprintf(escape, sizeof escape, std::isalnum(c) ? "%c" : "%%%02x", c);
    spelled += escape;
  }
  return spelled;
}

}  // namespace

Prosody::Prosody(const ProsodyOptions& options)
    : Server(options.port), folder_(NewFolder("prosody")) {
  for (const std::string& account : options.accounts) WriteAccount(account, options);
  Start({"prosody", "-F", "--config", WriteConfiguration(options)});
}

// Straight into its storage: prosodyctl would take longer for each account than the server does to
// start.
void Prosody::WriteAccount(const std::string& account, const ProsodyOptions& options) const {
  const std::filesystem::path storage = folder_ / FileName(kServerName);
  const std::string file = FileName(account) + ".dat";
  WriteFile(storage / "accounts" / file, "return { password = " + Quoted(Password(account)) + " }");

  std::string roster;
  for (const auto& [one, other] : options.friends) {
    // Each account looks for itself on either side of a pair: alice and bob puts bob on alice's
    // roster and alice on bob's.
    if (one != account && other != account) continue;
    roster += "[ " + Quoted(Jid(one == account ? other : one)) +
              " ] = { subscription = 'both', groups = {} },\n";
  }
  if (!roster.empty()) WriteFile(storage / "roster" / file, "return {\n" + roster + "}");
}

std::filesystem::path Prosody::WriteConfiguration(const ProsodyOptions& options) const {
  const Certificate certificate = IssueCertificate(options.certificate_flaw);
  std::string text = kSettings;
  text += "modules_enabled = { " + std::string(kModules) +
          (options.offline_messages ? ", \"offline\"" : "") + " }\n";
  text += "data_path = " + Quoted(folder_) + "\n";
  text += "certificates = " + Quoted(folder_) + "\n";
  text += "interfaces = { " + Quoted(kServerIp) + " }\n";
  text += "c2s_ports = { " + std::to_string(port()) + " }\n";
  text += "ssl = { certificate = " + Quoted(certificate.file) +
          ", key = " + Quoted(certificate.key_file) + " }\n";
  // What stands above a VirtualHost line is global, and what follows it is for that host, so the
  // test's own settings come before it.
  text += options.settings + "\n";
  text += "VirtualHost " + Quoted(kServerName) + "\n";
  text += "Component " + Quoted(kRoomService) + " 'muc'\n";

  std::filesystem::path file = folder_ / "prosody.cfg.lua";
  WriteFile(file, text);
  return file;
}

}  // namespace lab
