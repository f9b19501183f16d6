#include "http/logging_pool_adapter.h"

#include <utility>

namespace base {

std::unique_ptr<StreamInterface> LoggingPoolAdapter::RequestConnectedStream(
    const SocketAddress& remote, int* error) {
  std::unique_ptr<StreamInterface> stream = pool_->RequestConnectedStream(remote, error);
  if (!stream) return nullptr;
  if (emptied_.empty()) {
    return std::make_unique<LoggingAdapter>(std::move(stream), severity_, label_, hex_mode_);
  }
  std::unique_ptr<LoggingAdapter> adapter = std::move(emptied_.back());
  emptied_.pop_back();
  adapter->Attach(std::move(stream));
  return adapter;
}

void LoggingPoolAdapter::ReturnConnectedStream(std::unique_ptr<StreamInterface> stream) {
  emptied_.emplace_back(static_cast<LoggingAdapter*>(stream.release()));
  pool_->ReturnConnectedStream(emptied_.back()->Detach());
}

}  // namespace base
