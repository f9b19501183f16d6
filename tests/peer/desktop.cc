// Commands, where SIDE is "server" or "viewer", and KEY is the same word for both peers:
//   desktop-init SIDE OWN_JID
//   desktop-uninit SIDE
//   desktop-request SIDE FULL_JID              the result is the KEY, or "refused"
//   desktop-accept SIDE KEY
//   desktop-cancel SIDE KEY reject|terminate [REASON]
//   desktop-info SIDE KEY TEXT
//   desktop-external                           from now on this program is the external server
//
// These work on the socket of the latest session that was ready, one after the other. SIZE is a
// number of bytes of test::BytePattern; the first two go on in the background.
//   desktop-exchange SEND_SIZE RECEIVE_SIZE [REST_MS]
//   desktop-echo                               until the connection ends
//   desktop-ping SIZE ROUNDS                   the result is the median, in microseconds
//   desktop-close
//
// Reports:
//   desktop SIDE KEY EVENT TEXT                EVENT is the number of a VNCHostEvent
//   desktop-exchanged SENT RECEIVED SECONDS    RECEIVED counts what was intact

#include <chrono>
#include <cstdlib>
#include <thread>

#include "tests/peer/family.h"
#include "tests/support/companion_desk.h"
#include "tests/support/socket_traffic.h"

namespace peer {
namespace {

constexpr char kServer[] = "server";
constexpr char kViewer[] = "viewer";

std::string WordOf(const VNCSessionKey& key) { return key.id + ':' + key.initiator; }

VNCSessionKey KeyOf(const std::string& word) {
  const size_t colon = word.find(':');
  return {word.substr(colon + 1), word.substr(0, colon)};
}

uint64_t SizeOf(const std::string& word) { return std::strtoull(word.c_str(), nullptr, 10); }
int CountOf(const std::string& word) { return static_cast<int>(SizeOf(word)); }

class Sink final : public IVNCManagerSink {
 public:
  explicit Sink(const char* side) : side_(side) {}

 private:
  int OnEvent(const VNCSessionKey* key, int event, void* data) override {
    const bool has_text = data && event != VNCHostEvent::kReady;
    Say({"desktop", side_, WordOf(*key), std::to_string(event),
         has_text ? static_cast<const char*>(data) : ""});
    return 0;
  }

  const char* const side_;
};

class DesktopFamily : public Family {
 public:
  ~DesktopFamily() override {
    server_->UnInit();
    viewer_->UnInit();
    AwaitTraffic();
  }

  Commands commands() override {
    return {
        {"desktop-init", [this](const Arguments& words) { return Init(words); }},
        {"desktop-uninit", [this](const Arguments& words) { return UnInit(words); }},
        {"desktop-request", [this](const Arguments& words) { return Request(words); }},
        {"desktop-accept", [this](const Arguments& words) { return Accept(words); }},
        {"desktop-cancel", [this](const Arguments& words) { return Cancel(words); }},
        {"desktop-info", [this](const Arguments& words) { return SendInfo(words); }},
        {"desktop-external", [this](const Arguments&) { return BecomeExternalServer(); }},
        {"desktop-exchange", [this](const Arguments& words) { return Exchange(words); }},
        {"desktop-echo", [this](const Arguments&) { return Echo(); }},
        {"desktop-ping", [this](const Arguments& words) { return Ping(words); }},
        {"desktop-close", [this](const Arguments&) { return Close(); }},
    };
  }

 private:
  std::string Init(const Arguments& words) {
    return Result(words[0] == kServer ? server_->Init(&server_sink_, words[1], 0)
                                      : viewer_->Init(&viewer_sink_, words[1]));
  }

  std::string UnInit(const Arguments& words) {
    words[0] == kServer ? server_->UnInit() : viewer_->UnInit();
    return Result(true);
  }

  std::string Request(const Arguments& words) {
    VNCSessionKey key;
    const int result = words[0] == kServer ? server_->Request(words[1], key, nullptr)
                                           : viewer_->Request(words[1], key, nullptr);
    return result == 0 ? WordOf(key) : Result(false);
  }

  std::string Accept(const Arguments& words) {
    const VNCSessionKey key = KeyOf(words[1]);
    return Result((words[0] == kServer ? server_->Accept(key.initiator, key, nullptr)
                                       : viewer_->Accept(key.initiator, key, nullptr)) == 0);
  }

  std::string Cancel(const Arguments& words) {
    const int mode = words[2] == "reject" ? VNCCancelMode::kReject : VNCCancelMode::kTerminate;
    words[0] == kServer ? server_->Cancel(KeyOf(words[1]), 0, words.OrNull(3), nullptr, mode)
                        : viewer_->Cancel(KeyOf(words[1]), 0, words.OrNull(3), nullptr, mode);
    return Result(true);
  }

  std::string SendInfo(const Arguments& words) {
    return Result((words[0] == kServer ? server_->SendInfo(KeyOf(words[1]), words.OrNull(2))
                                       : viewer_->SendInfo(KeyOf(words[1]), words.OrNull(2))) == 0);
  }

  std::string BecomeExternalServer() {
    const bool listening = listener_.Open(base::SocketType::kStream).ok() &&
                           listener_.Bind({base::kLoopbackIP, 0}).ok() && listener_.Listen(1).ok();
    server_->SetExternalServer(listening, listener_.LocalAddress().port());
    return Result(listening);
  }

  std::string Exchange(const Arguments& words) {
    if (!TakeSocket()) return Result(false);
    traffic_ = std::thread([this, words] {
      const auto start = std::chrono::steady_clock::now();
      uint64_t sent = 0;
      std::thread sender([&] { sent = test::SendPattern(socket_, SizeOf(words[0])); });
      const uint64_t received = test::ReceivePattern(socket_, SizeOf(words[1]), CountOf(words[2]));
      sender.join();
      const std::chrono::duration<double> time = std::chrono::steady_clock::now() - start;
      Say({"desktop-exchanged", std::to_string(sent), std::to_string(received),
           std::to_string(time.count())});
    });
    return Result(true);
  }

  std::string Echo() {
    if (!TakeSocket()) return Result(false);
    traffic_ = std::thread([this] { test::Forward(socket_, socket_); });
    return Result(true);
  }

  std::string Ping(const Arguments& words) {
    if (!TakeSocket()) return Result(false);
    return std::to_string(1e6 *
                          test::MedianRoundTrip(socket_, CountOf(words[0]), CountOf(words[1])));
  }

  std::string Close() { return Result(TakeSocket() && socket_.Close().ok()); }

  bool TakeSocket() {
    AwaitTraffic();
    for (auto newer = desk_.TakeSocket(); newer.valid(); newer = desk_.TakeSocket()) {
      socket_ = std::move(newer);
    }
    base::SocketAddress caller;
    if (!socket_.valid() && listener_.valid()) listener_.Accept(&socket_, &caller);
    return socket_.valid();
  }

  void AwaitTraffic() {
    if (traffic_.joinable()) traffic_.join();
  }

  test::CompanionDesk desk_;
  Sink server_sink_{kServer};
  Sink viewer_sink_{kViewer};
  IVNCServerMgr* const server_ = CreateVNCServerManage();
  IVNCViewerMgr* const viewer_ = CreateVNCViewerManager();
  base::NativeSocket listener_;
  base::NativeSocket socket_;
  std::thread traffic_;
};

}  // namespace

std::unique_ptr<Family> MakeDesktopFamily(IJNetWork* /*network*/) {
  return std::make_unique<DesktopFamily>();
}

}  // namespace peer
