#include "services/desktop/server_companion.h"

#include "base/io/log.h"
#include "base/io/shared_library.h"

namespace services {

std::shared_ptr<VNCServerManage> ServerCompanion::Acquire(int32_t value) {
  const std::lock_guard lock(mutex_);
  if (holders_ == 0) server_ = Launch(value);
  if (!server_) return nullptr;
  ++holders_;
  return {server_, [this](VNCServerManage*) { Release(); }};
}

VNCServerManage* ServerCompanion::Launch(int32_t value) const {
  const auto get =
      base::FindLibraryFunction<GetVNCServerManageFunction>(library_, "GetVNCServerManage");
  if (!get) {
    LOG(kError) << "No screen can be shared without the library " << library_;
    return nullptr;
  }
  VNCServerManage* const server = get();
  return server && server->Init(value) ? server : nullptr;
}

void ServerCompanion::Release() {
  const std::lock_guard lock(mutex_);
  if (--holders_ == 0) server_->UnInit();
}

}  // namespace services
