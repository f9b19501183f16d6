#include "services/desktop/vnc_server_mgr.h"

#include <bit>
#include <utility>

#include "base/text/fixed_text.h"
#include "base/thread/immortal.h"
#include "p2p/base/statistics.h"
#include "services/desktop/rdc_messages.h"

namespace services {
namespace {

constexpr size_t kSuffixLimit = 1024;

std::string Describe(const char* suffix) {
  std::string description(kServerRole);
  const std::string_view text = base::TextOrEmpty(suffix);
  if (text.size() < kSuffixLimit) description += text;
  return description;
}

}  // namespace

CVNCServerMgr::CVNCServerMgr(std::string library)
    : DesktopManager(kServerRole), companion_(std::move(library)) {}

bool CVNCServerMgr::Init(IVNCManagerSink* sink, const std::string& own_jid, int32_t value) {
  DropLeftovers();
  std::shared_ptr<VNCServerManage> server = companion_.Acquire(value);
  return server && Start(sink, own_jid, std::move(server));
}

int CVNCServerMgr::Request(const std::string& peer, VNCSessionKey& key, const char* suffix) {
  if (peer.empty()) return kRefused;
  return Open(key, {.peer = peer}, Conflict::kNone, [&](VNCSessionKey& made) {
    return sessions().Request(peer, made, Describe(suffix).c_str());
  });
}

int CVNCServerMgr::Accept(const std::string& peer, const VNCSessionKey& key, const char* suffix) {
  if (peer.empty()) return kRefused;
  VNCSessionKey answered = key;
  return Open(answered, {.peer = peer}, Conflict::kSameSession, [&](VNCSessionKey& given) {
    return sessions().Accept(peer, given, Describe(suffix).c_str());
  });
}

void CVNCServerMgr::Cancel(const VNCSessionKey& key, int32_t error_code, const char* reason,
                           const char* extend, int32_t mode) {
  Close(key, error_code, reason, extend, mode);
}

int CVNCServerMgr::SendInfo(const VNCSessionKey& key, const char* text, int32_t /*unused*/) {
  return online() ? sessions().SendInfo(key, text) : kRefused;
}

void CVNCServerMgr::SetExternalServer(bool enabled, uint16_t port) {
  p2p::p2pStatistics::Instance()->SetExternalServer(enabled, port);
}

void CVNCServerMgr::OnPipeReady(const VNCSessionKey& key, Entry entry, PipeHandle& handle) {
  if (handle.id) {
    Report(key, VNCHostEvent::kReady, std::bit_cast<void*>(intptr_t{*handle.id}));
    return;
  }
  const bool taken = HandOver(key, std::move(entry), handle.socket);
  Report(key, taken ? VNCHostEvent::kReady : VNCHostEvent::kEnded);
}

bool CVNCServerMgr::HandOver(const VNCSessionKey& key, Entry entry, base::NativeSocket& socket) {
  const auto companion = server();
  // Companions may take 0 for no socket.
  if (!companion || socket.handle() == 0 || !socket.valid()) return false;
  entry.socket = socket.handle();
  Update(key, entry);
  if (companion->AddClient(socket.handle()) != kDone) return false;
  socket.Release();
  return true;
}

int CVNCServerMgr::ServerOperation4(const VNCSessionKey& key, int32_t argument) {
  const auto companion = server();
  const auto entry = Find(key);
  return companion && entry ? companion->Operation4(entry->socket, argument) : kRefused;
}

int CVNCServerMgr::ServerOperation5(intptr_t argument) {
  const auto companion = server();
  return companion ? companion->Operation5(argument) : kRefused;
}

int CVNCServerMgr::ServerOperation6(intptr_t first, intptr_t second) {
  const auto companion = server();
  return companion ? companion->Operation6(first, second) : kRefused;
}

void CVNCServerMgr::ServerOperation7(intptr_t argument) {
  if (const auto companion = server()) companion->Operation7(argument);
}

void CVNCServerMgr::ServerOperation8(intptr_t argument) {
  if (const auto companion = server()) companion->Operation8(argument);
}

void CVNCServerMgr::ServerOperation9(intptr_t argument) {
  if (const auto companion = server()) companion->Operation9(argument);
}

void CVNCServerMgr::ServerOperation12(intptr_t first, intptr_t second) {
  if (const auto companion = server()) companion->Operation12(first, second);
}

int CVNCServerMgr::ServerOperation14(intptr_t argument) {
  const auto companion = server();
  if (!companion) return kRefused;
  companion->Operation14(argument);
  return kDone;
}

}  // namespace services

IVNCServerMgr* CreateVNCServerManage() {
  static base::Immortal<services::CVNCServerMgr> manager;
  return &*manager;
}
