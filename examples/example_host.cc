// A small host for the terminal: it logs in, chats, and sends and receives files.
//
//   example_host JID SERVER [PORT]
//
// The first line of its input is the password. It gives up on a server whose stream does not open
// within 30 seconds. Each further line is a command, and the end of the input logs out:
//
//   say JID TEXT
//   relay ENTRY            where the relay and STUN servers are, for peers behind NATs
//   send FULL_JID PATH     offers a file or a folder
//   accept NUMBER FOLDER
//   cancel NUMBER          also declines

#include <vorkatel/vorkatel.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>

namespace {

constexpr int kDefaultPort = 5222;
constexpr int kTimeoutSeconds = 30;
// How long the stream may take to open. The library sets no limit of its own.
constexpr std::chrono::seconds kStreamPatience(30);
// A log-out only closes our own end, which takes no time at all.
constexpr std::chrono::seconds kLogoutPatience(10);

// One whole line, from any thread. Others write some of these texts, and must not steer the
// terminal: each control, of C0, DEL or C1 (U+0080 to U+009F, which the library's texts hold as
// UTF-8), becomes a blank.
void Print(const std::string& line) {
  std::string shown;
  for (size_t i = 0; i < line.size(); ++i) {
    const auto byte = static_cast<unsigned char>(line[i]);
    const bool c1 = byte == 0xC2 && i + 1 < line.size() &&
                    static_cast<unsigned char>(line[i + 1]) >= 0x80 &&
                    static_cast<unsigned char>(line[i + 1]) <= 0x9F;
    if (byte < ' ' || byte == 0x7F || c1) {
      shown += ' ';
      i += c1 ? 1 : 0;
    } else {
      shown += line[i];
    }
  }
  static std::mutex mutex;
  const std::lock_guard<std::mutex> lock(mutex);
  std::cout << shown << std::endl;
}

class Host final : public IJNetWorkEvent {
 public:
  explicit Host(IJNetWork* network) : network_(network) { network_->SetEventSink(this); }
  // Messages that were posted still go out, and then no callback comes any more.
  ~Host() { DestroyJNetWork(network_); }

  // Waits until the host is online, or the log-in has failed.
  //
  // A log-in that fails ends in kClosed, and once the stream is open, the library goes online
  // within a minute, with its roster or without. But a server that takes the connection and then
  // says nothing would hold the stream's opening for ever. So this gives up on that after a while,
  // and logs out; and since a Login before the log-out's kClosed would be refused, it waits for
  // that too.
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
    if (!changed_.wait_for(lock, kStreamPatience, [this] { return state_ != JState::kIdle; })) {
      lock.unlock();
      Print("the log-in took too long");
      network_->Signout();
      lock.lock();
      changed_.wait_for(lock, kLogoutPatience, [this] { return state_ == JState::kClosed; });
      return false;
    }
    changed_.wait(lock, [this] { return state_ == JState::kOnline || state_ == JState::kClosed; });
    return state_ == JState::kOnline;
  }

  void SetRelay(const std::string& entry) { network_->SetServerList({entry}); }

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
    Print(std::string("failure ") + JFailureName(failure) + ", code " + std::to_string(code));
    // The connection is gone, but the object stays in its state until it is logged out of, and
    // until then it takes messages that go nowhere.
    if (failure == JFailure::kConnection) network_->Signout();
  }

  void OnState(int state) {
    if (state != JState::kLoggedIn) Print(state == JState::kOnline ? "online" : "offline");
    const std::lock_guard<std::mutex> lock(mutex_);
    state_ = state;
    changed_.notify_one();
  }

  IJNetWork* const network_;
  std::mutex mutex_;
  std::condition_variable changed_;
  int state_ = JState::kIdle;  // The last that kState reported.
};

// "950 B", "12.3 kB", "4.5 MB": the unit that keeps the number between 1 and 1000.
std::string Amount(double bytes) {
  constexpr const char* kUnits[] = {"B", "kB", "MB", "GB"};
  size_t unit = 0;
  while (bytes >= (unit ? 999.95 : 999.5) && unit + 1 < std::size(kUnits)) {
    bytes /= 1000;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof text, unit ? "%.1f %s" : "%.0f %s", bytes, kUnits[unit]);
  return text;
}

std::string ProgressBar(uint32_t done, uint32_t total, uint32_t bytes_per_second) {
  // Until the peers have a path between them, nothing moves.
  if (done == 0 && bytes_per_second == 0) return "waiting for a path to the peer";
  constexpr int kWidth = 40;
  const double share = total ? static_cast<double>(done) / total : 0;
  std::string bar(static_cast<size_t>(share * kWidth), '#');
  bar.resize(kWidth, '.');
  char text[100];
  std::snprintf(text, sizeof text, "[%s] %3.0f%% %10s/s", bar.c_str(), share * 100,
                Amount(bytes_per_second).c_str());
  return text;
}

// The transfers of one log-in, under the numbers by which the user knows them.
class Transfers final : public ISessionObjObserver, public IJFileTransferObserver {
 public:
  explicit Transfers(IJNetWork* network) : sessions_(network->GetSessionObjServer()) {
    sessions_->AttachObserver(this);  // Which hands over `files_`.
    files_->AttachObserver(this);
  }
  ~Transfers() {
    files_->DetachObserver(this);
    sessions_->DetachObserver(this);
  }

  void Send(const std::string& to, const std::string& path) {
    JFileRequest request;
    request.localPath = path;
    CJSessionId key;
    if (!files_->Send(to.c_str(), &request, &key, nullptr)) return Print("cannot offer " + path);
    Print("offered " + Number(key) + " to " + to);
  }

  void Accept(const std::string& number, const std::string& folder) {
    const std::optional<Transfer> transfer = Find(number);
    if (!transfer) return Print("there is no transfer " + number);
    // The library passes on no offer whose name could lead out of the folder.
    JFileRequest request;
    request.savePath = folder + '/' + transfer->name;
    files_->Accept(&transfer->key, &request, nullptr);
  }

  void Cancel(const std::string& number) {
    const std::optional<Transfer> transfer = Find(number);
    if (!transfer) return Print("there is no transfer " + number);
    files_->Cancel(&transfer->key, 0, nullptr, nullptr);
  }

 private:
  struct Transfer {
    CJSessionId key;
    std::string name;  // Of what is offered to us.
  };

  // A new key gets the next number.
  std::string Number(const CJSessionId& key, const std::string& name = "") {
    const std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& [number, transfer] : transfers_) {
      if (transfer.key == key) return number;
    }
    const std::string number = std::to_string(transfers_.size() + 1);
    transfers_[number] = {key, name};
    return number;
  }

  std::optional<Transfer> Find(const std::string& number) {
    const std::lock_guard<std::mutex> lock(mutex_);
    const auto found = transfers_.find(number);
    if (found == transfers_.end()) return std::nullopt;
    return found->second;
  }

  // These run on the library's thread. A file observer takes an event by returning 0.

  void OnSessionEvent(int code, void* data, int32_t* /*extra*/) override {
    if (code == JSessionEvent::kFileTransfer) files_ = static_cast<IJFileTransfer*>(data);
    if (code != JSessionEvent::kFileState) return;
    const auto& offer = *static_cast<CSessionOperator*>(data);
    if (!offer.GetFileItem()) return;  // Our own.
    const CJFileItem::Item& item = *offer.GetFileItem()->At(0);
    Print("offer " + Number(offer.m_jsessionId, item.name) + " from " + offer.m_from + ": " +
          item.name + ", " + Amount(static_cast<double>(item.size)));
  }

  int OnFileState(const CJSessionId& key, int state, int error, const char* /*note*/) override {
    // An offer is left to OnSessionEvent, which is told what is in it.
    if (state == JFileState::kOffer) return 1;
    if (state == JFileState::kTransfer) return 0;

    std::string outcome = state == JFileState::kComplete ? "complete" : "cancelled";
    if (state == JFileState::kFailure || (state != JFileState::kComplete && error)) {
      outcome = "failed with error " + std::to_string(error);
    }
    Print("ended " + Number(key) + ": " + outcome);
    files_->Stop(&key, nullptr);  // Or the library would keep it.
    return 0;
  }

  int OnFileProgress(const CJSessionId& key, uint32_t done, uint32_t total,
                     const std::string& /*name*/, uint32_t bytes_per_second) override {
    Print("progress " + Number(key) + " " + ProgressBar(done, total, bytes_per_second));
    return 0;
  }

  int OnFileDone(const CJSessionId& key, std::string path, int /*index*/, int /*count*/) override {
    Print("saved " + Number(key) + " as " + path);
    return 0;
  }

  int OnFileStart(const CJSessionId&, std::string, int, int) override { return 0; }
  int OnNextFile(const CJSessionId&, const std::string&) override { return 0; }

  ISessionObjServer* const sessions_;
  IJFileTransfer* files_ = nullptr;
  std::mutex mutex_;  // Never held during a call to the library.
  std::map<std::string, Transfer> transfers_;
};

void RunCommand(Host& host, Transfers& transfers, const std::string& line) {
  std::istringstream words(line);
  std::string command, first, rest;
  std::getline(words >> command >> first >> std::ws, rest);
  if (command == "say" && !rest.empty()) {
    host.Say(first, rest);
  } else if (command == "relay" && !first.empty()) {
    host.SetRelay(first);
  } else if (command == "send" && !rest.empty()) {
    transfers.Send(first, rest);
  } else if (command == "accept" && !rest.empty()) {
    transfers.Accept(first, rest);
  } else if (command == "cancel" && !first.empty()) {
    transfers.Cancel(first);
  } else {
    Print(
        "commands: say JID TEXT, relay ENTRY, send FULL_JID PATH, accept NUMBER FOLDER, "
        "cancel NUMBER");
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
  Transfers transfers(network);
  const int port = argc > 3 ? std::atoi(argv[3]) : kDefaultPort;
  if (!host.LogIn(argv[1], password, argv[2], port)) return EXIT_FAILURE;

  for (std::string line; std::getline(std::cin, line);) RunCommand(host, transfers, line);
  return EXIT_SUCCESS;
}
