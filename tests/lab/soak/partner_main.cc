// The other end of the soak tests: Bob as a busy host, online until his input ends.
//
//   lab_partner XMPP_PORT SERVER_ENTRY ITEM
//
// He obeys the messages "offer", "show" and "view", and sends any other back. For lab::Peer he
// prints a few topics of his journal, and answers each line with his resources.

#include <iostream>
#include <mutex>
#include <set>
#include <sstream>

#include "tests/lab/soak/busy_desktop.h"
#include "tests/lab/soak/busy_host.h"
#include "tests/lab/soak/resources.h"
#include "tests/peer/words.h"

namespace {

void Print(std::string_view topic, const std::string& text) {
  static const std::set<std::string_view> kPrinted = {
      peer::kAnswer, "ready", "message",      "failure",     "saved",
      "damaged",     "ended", "tunnel-ended", "tunnel-whole"};
  static std::mutex mutex;
  if (!kPrinted.contains(topic)) return;
  const std::lock_guard lock(mutex);
  std::cout << peer::JoinWords({std::string(topic), text}) << std::endl;
}

class Partner {
 public:
  explicit Partner(const lab::Surroundings& surroundings)
      : host_(surroundings, "bob", "lab", journal_,
              [this](const auto& from, const auto& body) { Obey(from, body); }) {
    host_.LogIn();
    journal_.Await("online");
    if (desktop_.Init(host_.jid())) journal_.Write("ready");
  }

  void TellResources() {
    journal_.Clear();
    Print(peer::kAnswer, (std::ostringstream() << lab::Resources::Now()).str());
  }

 private:
  void Obey(const std::string& from, const std::string& body) {
    if (body == "offer") {
      host_.Offer(from);
    } else if (body == "show") {
      desktop_.Show(from);
    } else if (body == "view") {
      desktop_.View(from);
    } else {
      host_.Say(from, body);
    }
  }

  lab::Journal journal_{Print};
  lab::BusyDesktop desktop_{journal_};
  lab::BusyHost host_;
};

}  // namespace

int main(int, char** argv) {
  // Reading would otherwise flush the output, without its lock.
  std::cin.tie(nullptr);
  Partner partner({static_cast<uint16_t>(std::stoi(argv[1])), argv[2], argv[3]});
  for (std::string line; std::getline(std::cin, line);) partner.TellResources();
}
