#include "tests/lab/soak/busy_desktop.h"

#include <thread>

#include "tests/lab/items.h"
#include "tests/support/socket_traffic.h"

namespace lab {
namespace {

// Several windows, and more than the loopback sockets hold.
constexpr uint64_t kTunnelBytes = 4 * kMebibyte;

bool Exchange(base::NativeSocket socket) {
  std::thread sender([&] { test::SendPattern(socket, kTunnelBytes); });
  const uint64_t received = test::ReceivePattern(socket, kTunnelBytes);
  sender.join();
  return received == kTunnelBytes;
}

}  // namespace

template <typename Manager>
int BusyDesktop::Sink<Manager>::OnEvent(const VNCSessionKey* key, int event, void* /*data*/) {
  Journal& journal = desktop_->journal_;
  switch (event) {
    case VNCHostEvent::kRequest:
      manager_->Accept(key->initiator, *key, nullptr);
      journal.Write("tunnel-request", key->id);
      break;
    case VNCHostEvent::kAccepted:
      journal.Write("tunnel-accepted", key->id);
      break;
    case VNCHostEvent::kWindowWanted:
      journal.Write("tunnel-window", key->id);
      break;
    case VNCHostEvent::kReady:
      manager_->SendInfo(*key, "ready");
      desktop_->StartTraffic(key->id);
      journal.Write("tunnel-ready", key->id);
      break;
    case VNCHostEvent::kInfo:
      journal.Write("tunnel-info", key->id);
      break;
    default:
      manager_->Cancel(*key, 0, nullptr, nullptr, VNCCancelMode::kTerminate);
      journal.Write("tunnel-ended", key->id);
  }
  return 0;
}

BusyDesktop::BusyDesktop(Journal& journal) : journal_(journal) {}

BusyDesktop::~BusyDesktop() {
  UnInit();
  traffic_.clear();
}

bool BusyDesktop::Init(const std::string& own_jid) {
  return server_->Init(&server_sink_, own_jid, 0) && viewer_->Init(&viewer_sink_, own_jid);
}

void BusyDesktop::UnInit() {
  server_->UnInit();
  viewer_->UnInit();
}

VNCSessionKey BusyDesktop::Show(const std::string& peer) {
  VNCSessionKey key;
  server_->Request(peer, key, nullptr);
  return key;
}

VNCSessionKey BusyDesktop::View(const std::string& peer) {
  VNCSessionKey key;
  viewer_->Request(peer, key, nullptr);
  return key;
}

void BusyDesktop::StartTraffic(const std::string& key) {
  desk_.TakeCalls();
  const std::lock_guard lock(mutex_);
  traffic_.remove_if([](const std::future<void>& traffic) {
    return traffic.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
  });
  traffic_.push_back(
      std::async(std::launch::async, [this, key, socket = desk_.TakeSocket()]() mutable {
        if (Exchange(std::move(socket))) journal_.Write("tunnel-whole", key);
      }));
}

}  // namespace lab
