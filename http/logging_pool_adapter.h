// A pool that hands out the streams of another, which it borrows, inside logging adapters. It
// belongs to that pool's thread.

#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/io/log.h"
#include "base/io/stream_adapter.h"
#include "http/stream_pool.h"

namespace base {

class LoggingPoolAdapter : public StreamPool {
 public:
  LoggingPoolAdapter(StreamPool* pool, LogSeverity severity, std::string_view label, bool hex_mode)
      : pool_(pool), severity_(severity), label_(label), hex_mode_(hex_mode) {}

  std::unique_ptr<StreamInterface> RequestConnectedStream(const SocketAddress& remote,
                                                          int* error) override;
  // Takes only the streams that it handed out.
  void ReturnConnectedStream(std::unique_ptr<StreamInterface> stream) override;

 private:
  StreamPool* const pool_;
  const LogSeverity severity_;
  const std::string label_;
  const bool hex_mode_;
  std::vector<std::unique_ptr<LoggingAdapter>> emptied_;
};

}  // namespace base
