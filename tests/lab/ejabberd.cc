#include "tests/lab/ejabberd.h"

#include <string>

namespace lab {
namespace {

namespace fs = std::filesystem;

constexpr char kReadyFile[] = "ready";

constexpr char kSettings[] = R"(
loglevel: info
acme: {auto: false}
modules:
  mod_blocking: {}
  mod_disco: {}
  mod_muc: {}
  mod_ping: {}
  mod_privacy: {}
  mod_private: {}
  mod_roster: {}
  mod_vcard: {}
)";

std::string Quoted(const std::string& text) { return '"' + text + '"'; }
std::string Binary(const std::string& text) { return "<<" + Quoted(text) + ">>"; }

// Its name depends on the machine's architecture.
fs::path LibraryFolder() {
  for (const fs::path& folder : fs::directory_iterator("/usr/lib")) {
    std::error_code no_folder;
    for (const fs::path& path : fs::directory_iterator(folder, no_folder)) {
      if (path.filename().string().starts_with("ejabberd-")) return folder;
    }
  }
  throw Error("ejabberd is not installed");
}

std::string Configuration(const ProsodyOptions& options) {
  const Certificate certificate = IssueCertificate(options.certificate_flaw);
  std::string text = kSettings;
  // Still among the modules.
  if (options.offline_messages) text += "  mod_offline: {}\n";
  text += "hosts: [" + Quoted(kServerName) + "]\n";
  text += "certfiles: [" + Quoted(certificate.file) + ", " + Quoted(certificate.key_file) + "]\n";
  text += "ca_file: " + Quoted(AuthorityFile()) + "\n";
  text += "listen: [{module: ejabberd_c2s, starttls_required: true, ip: " + Quoted(kServerIp) +
          ", port: " + std::to_string(options.port) + "}]\n";
  return text;
}

// In Erlang.
std::string AccountScript(const ProsodyOptions& options) {
  const std::string domain = Binary(kServerName);
  std::string script;
  for (const std::string& account : options.accounts) {
    script += "ejabberd_auth:try_register(" + Binary(account) + ", " + domain + ", " +
              Binary(Prosody::Password(account)) + "), ";
  }
  const auto befriend = [&](const std::string& owner, const std::string& contact) {
    script += "ok = mod_admin_extra:add_rosteritem(" + Binary(owner) + ", " + domain + ", " +
              Binary(contact) + ", " + domain + ", <<>>, <<>>, " + Binary("both") + "), ";
  };
  for (const auto& [one, other] : options.friends) {
    befriend(one, other);
    befriend(other, one);
  }
  return script;
}

}  // namespace

// Without ejabberdctl, which would change to a user that the lab does not have.
Ejabberd::Ejabberd(const ProsodyOptions& options)
    : Server(options.port), folder_(NewFolder("ejabberd")) {
  const fs::path configuration = folder_ / "ejabberd.yml";
  WriteFile(configuration, Configuration(options));
  Start({"env", "ERL_LIBS=" + LibraryFolder().string(), "HOME=" + folder_.string(),
         "EJABBERD_CONFIG_PATH=" + configuration.string(), "EJABBERD_LOG_PATH=ejabberd.log", "erl",
         "-noinput", "+S", "2", "-mnesia", "dir", Quoted(folder_ / "data"), "-s", "ejabberd",
         "-eval",
         AccountScript(options) + "file:write_file(" + Quoted(folder_ / kReadyFile) + ", <<>>)."});
}

// It listens before it has its accounts. The sign is taken away, since a restart needs a new one.
bool Ejabberd::Answers() const { return fs::remove(folder_ / kReadyFile); }

}  // namespace lab
