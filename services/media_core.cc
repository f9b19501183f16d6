#include "services/media_core.h"

#include <utility>

#include "services/results.h"

namespace services {
namespace {

constexpr int kRegistrationValue = 10;
constexpr int kHostCommand = 1;
constexpr int kUnknownDevice = 3;

// The first row of a device names its type.
constexpr struct {
  int type;
  int device;
} kDevices[] = {
    {SSessionBase::kMediaDevice0, 0},
    {SSessionBase::kMediaDevice1, 1},
    {SSessionBase::kMediaDevice2, 2},
    {SSessionBase::kOtherMediaDevice0, 0},
};

int DeviceOf(int type) {
  for (const auto& row : kDevices) {
    if (row.type == type) return row.device;
  }
  return kUnknownDevice;
}

int TypeOf(int device) {
  for (const auto& row : kDevices) {
    if (row.device == device) return row.type;
  }
  return SSessionBase::kMediaDevice0;
}

}  // namespace

CJMediaCore::CJMediaCore(base::Thread* thread, IMultiMediaManage* manager)
    : CJInterMediaManager(manager), thread_(thread) {}

CJMediaCore::~CJMediaCore() { StopManager(); }

void CJMediaCore::StartManager(const std::string& own_jid) {
  if (std::exchange(started_, true)) return;
  FetchManager().Register(own_jid, this, kRegistrationValue);
}

void CJMediaCore::StopManager() {
  if (!std::exchange(started_, false)) return;
  manager()->Unregister();
  DropManager();
}

bool CJMediaCore::AttachEvent(IJMediaObserver* observer) {
  thread_->Invoke([&] { observers_.Add(observer); });
  return true;
}

bool CJMediaCore::DetachEvent(IJMediaObserver* observer) {
  return thread_->InvokeOr(false, [&] { return observers_.Remove(observer); });
}

bool CJMediaCore::Open() {
  return thread_->InvokeOr(false, [&] { return OpenManager(); });
}

void CJMediaCore::Close() {
  thread_->Invoke([&] { CloseManager(); });
}

bool CJMediaCore::Request(void* a, int type, void* c, void* d) {
  return thread_->InvokeOr(
      false, [&] { return manager() && manager()->Request(a, DeviceOf(type), c, d); });
}

bool CJMediaCore::Command(void* a, void* b, int type, void* d) {
  return thread_->InvokeOr(false, [&] {
    return manager() && manager()->Command(kHostCommand, a, b, DeviceOf(type), d);
  });
}

bool CJMediaCore::Decline(const CJSessionId* key, int type, const char* text) {
  Answer(key, type, MediaAnswer::kDecline, 0, nullptr, text);
  return true;
}

bool CJMediaCore::Cancel(const CJSessionId* key, int type, int code, const char* reason,
                         const char* text) {
  Answer(key, type, MediaAnswer::kCancel, code, reason, text);
  return true;
}

void CJMediaCore::Stop(const CJSessionId* key, int type, const char* text) {
  Answer(key, type, MediaAnswer::kStop, 0, nullptr, text);
}

void CJMediaCore::Answer(const CJSessionId* key, int type, MediaAnswer answer, int code,
                         const char* reason, const char* text) {
  thread_->Invoke([&] {
    if (manager()) manager()->Answer(key, DeviceOf(type), answer, code, reason, text);
  });
}

int CJMediaCore::Control(void* a, void* b, void* c) {
  return thread_->InvokeOr(kRefused,
                           [&] { return manager() ? manager()->Control(a, b, c) : kRefused; });
}

int CJMediaCore::GetStatus() {
  return thread_->InvokeOr(0, [&] { return FetchManager().GetStatus(); });
}

int CJMediaCore::OnEvent(int device, const CJSessionId* key, int code, void* data) {
  const auto takes = [&](IJMediaObserver& observer) {
    return observer.OnEvent(TypeOf(device), key, code, data) == kTaken;
  };
  return thread_->InvokeOr(kNotTaken, [&] { return observers_.Offer(takes) ? kTaken : kNotTaken; });
}

int CJMediaCore::OnNotify(int device, void* a, void* b) {
  const auto takes = [&](IJMediaObserver& observer) {
    return observer.OnNotify(TypeOf(device), a, b) == kTaken;
  };
  return thread_->InvokeOr(kNotTaken, [&] { return observers_.Offer(takes) ? kTaken : kNotTaken; });
}

}  // namespace services
