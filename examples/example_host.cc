// A small host for the terminal: it logs in and chats.
//
//   example_host JID SERVER [PORT]
//
// The first line of its input is the password. Each further line is a command, and the end of the
// input logs out:
//
//   say JID TEXT

#include <vorkatel/vorkatel.h>

#include <condition_variable>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <sstream>
#include <string>

namespace {

constexpr int kDefaultPort = 5222;
constexpr int kTimeoutSeconds = 30;

// One whole line, from any thread. Others write some of these texts, and must not steer the
// terminal.
void Print(std::string line) {
  for (char& c : line) {
    if (static_cast<unsigned char>(c) < ' ') c = ' ';
  }
  static std::mutex mutex;
  const std::lock_guard<std::mutex> lock(mutex);
  std::cout << line << std::endl;
}

class Host final : public IJNetWorkEvent {
 public:
  explicit Host(IJNetWork* network) : network_(network) { network_->SetEventSink(this); }
  // Messages that were posted still go out, and then no callback comes any more.
  ~Host() { DestroyJNetWork(network_); }

  // Waits until the host is online, or the log-in has failed.
  bool LogIn(const std::string& jid, const std::string& password, const std::string& server,
             int port) {
    tagJNetSettings settings = {};
    server.copy(settings.serverHost, sizeof settings.serverHost - 1);
    settings.serverPort = port;
    network_->SetNetSettings(&settings);
    if (network_->Login(jid, password, "example", JShow::kAvailable, JLoginFlag::kPlain) != 0) {
      return false;
    }

    std::unique_lock<std::mutex> lock(mutex_);
    login_ended_.wait(lock, [this] { return !logging_in_; });
    return network_->GetState() == JState::kOnline;
  }

  void Say(const std::string& to, const std::string& text) {
    const auto message = MakeRef<CMessageOperator>();
    message->m_to = to;
    message->m_body = text;
    if (network_->PostCommand(JCommand::kMessage, 0, message.get(), kTimeoutSeconds) != 0) {
      Print("not sent: the connection has closed");
    }
  }

 private:
  // These run on the library's thread, and `data` lasts only for the call.

  void OnEvent(int event, int code, void* data) override {
    if (event == JEvent::kState) {
      OnState(code);
    } else if (event == JEvent::kPresence) {
      const auto& status = *static_cast<CStatusOperator*>(data);
      Print((status.m_show == JShow::kNone ? "gone " : "here ") + status.m_jid);
    } else if (event == JEvent::kMessage) {
      const auto& message = *static_cast<CMessageOperator*>(data);
      Print("message " + message.m_from + ": " + message.m_body);
    }
  }

  void OnFailure(int failure, int code, void* /*data*/) override {
    // The log-in asks for the own vCard, which an account need not have.
    if (failure == JFailure::kVCard) return;
    Print("failure " + std::to_string(failure) + ", code " + std::to_string(code));
    // Without its connection or its roster, a log-in will not get any further.
    const bool no_roster = failure == JFailure::kRoster ||
                           (failure == JFailure::kTimedOut && code == JTimeout::kRoster);
    if (failure >= JFailure::kConnection || no_roster) EndLogin();
  }

  void OnState(int state) {
    if (state == JState::kLoggedIn) return;
    Print(state == JState::kOnline ? "online" : "offline");
    EndLogin();
  }

  void EndLogin() {
    const std::lock_guard<std::mutex> lock(mutex_);
    logging_in_ = false;
    login_ended_.notify_one();
  }

  IJNetWork* const network_;
  std::mutex mutex_;
  std::condition_variable login_ended_;
  bool logging_in_ = true;
};

void RunCommand(Host& host, const std::string& line) {
  std::istringstream words(line);
  std::string command, jid, rest;
  std::getline(words >> command >> jid >> std::ws, rest);
  if (command == "say" && !rest.empty()) {
    host.Say(jid, rest);
  } else {
    Print("commands: say JID TEXT");
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string password;
  if (argc < 3 || argc > 4 || !std::getline(std::cin, password)) {
    std::cerr << "usage: example_host JID SERVER [PORT], with the password as the first line\n";
    return EXIT_FAILURE;
  }

  IJNetWork* const network = CreateJNetWork();
  if (!network) return EXIT_FAILURE;
  Host host(network);
  const int port = argc > 3 ? std::atoi(argv[3]) : kDefaultPort;
  if (!host.LogIn(argv[1], password, argv[2], port)) return EXIT_FAILURE;

  for (std::string line; std::getline(std::cin, line);) RunCommand(host, line);
  return EXIT_SUCCESS;
}
