#include "tests/support/companion_desk.h"

#include <utility>

#include "base/io/shared_library.h"

namespace test {
namespace {

void SetDesk(StandInDesk* desk) {
  for (const char* library : {"WQRCServer", "WQRCViewer"}) {
    const auto set = base::FindLibraryFunction<void(StandInDesk*)>(library, "SetStandInDesk");
    if (set) set(desk);
  }
}

}  // namespace

CompanionDesk::CompanionDesk() { SetDesk(this); }

CompanionDesk::~CompanionDesk() { SetDesk(nullptr); }

void CompanionDesk::set_result(int result) {
  const std::lock_guard lock(mutex_);
  result_ = result;
}

std::vector<std::string> CompanionDesk::TakeCalls() {
  const std::lock_guard lock(mutex_);
  return std::exchange(calls_, {});
}

base::NativeSocket CompanionDesk::TakeSocket() {
  const std::lock_guard lock(mutex_);
  if (sockets_.empty()) return {};
  base::NativeSocket socket = std::move(sockets_.front());
  sockets_.pop_front();
  return socket;
}

int CompanionDesk::OnCall(const char* call) {
  const std::lock_guard lock(mutex_);
  calls_.emplace_back(call);
  return result_;
}

void CompanionDesk::OnSocket(intptr_t socket) {
  const std::lock_guard lock(mutex_);
  sockets_.emplace_back(socket);
}

}  // namespace test
