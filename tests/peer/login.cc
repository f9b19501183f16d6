// Commands:
//   server HOST PORT              the XMPP server
//   relays ENTRY...               the server list of peer-to-peer sessions
//   login JID PASSWORD RESOURCE
//   logout
//
// Reports:
//   online FULL_JID
//   closed
//   failure NUMBER CODE           a JFailure

#include "tests/peer/family.h"

namespace peer {
namespace {

class LoginFamily : public Family {
 public:
  explicit LoginFamily(IJNetWork* network) : network_(network) {}

  Commands commands() override {
    return {
        {"server", [this](const Arguments& words) { return SetServer(words); }},
        {"relays", [this](const Arguments& words) { return SetRelays(words); }},
        {"login", [this](const Arguments& words) { return LogIn(words); }},
        {"logout", [this](const Arguments&) { return Result(network_->Signout() == 0); }},
    };
  }

  void OnEvent(int event, int code, void*) override {
    if (event != JEvent::kState) return;
    std::string jid;
    if (code == JState::kOnline && network_->GetJid(jid)) Say({"online", jid});
    if (code == JState::kClosed) Say({"closed"});
  }

  void OnFailure(int failure, int code, void*) override {
    Say({"failure", std::to_string(failure), std::to_string(code)});
  }

 private:
  std::string SetServer(const Arguments& words) {
    tagJNetSettings settings = {};
    words[0].copy(settings.serverHost, sizeof(settings.serverHost));
    settings.serverPort = std::stoi(words[1]);
    network_->SetNetSettings(&settings);
    return Result(true);
  }

  std::string SetRelays(const Arguments& words) {
    network_->SetServerList(words.all());
    return Result(true);
  }

  std::string LogIn(const Arguments& words) {
    return Result(
        network_->Login(words[0], words[1], words[2], JShow::kAvailable, JLoginFlag::kPlain) == 0);
  }

  IJNetWork* const network_;
};

}  // namespace

std::unique_ptr<Family> MakeLoginFamily(IJNetWork* network) {
  return std::make_unique<LoginFamily>(network);
}

}  // namespace peer
