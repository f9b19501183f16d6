// Frames the XMPP traffic and lines of diagnostics for the host's log receiver. Passwords and
// tokens are left out.
//
// The network object owns it while the host has a receiver, and uses it on its thread.

#pragma once

#include <string_view>

#include "client/secret_filter.h"

class IJNetWorkLogSink;

namespace client {

class IJNetWorkLog {
 public:
  virtual ~IJNetWorkLog() = default;

  virtual void Received(std::string_view bytes) = 0;
  virtual void Sent(std::string_view bytes) = 0;
  // In the manner of printf. A line is cut at 1024 characters.
  [[gnu::format(printf, 2, 3)]] virtual void Line(const char* format, ...) = 0;
};

// The receiver may destroy it from inside a call.
class CJNetworkLog final : public IJNetWorkLog {
 public:
  explicit CJNetworkLog(IJNetWorkLogSink* sink) : sink_(sink) {}

  void Received(std::string_view bytes) override;
  void Sent(std::string_view bytes) override;
  [[gnu::format(printf, 2, 3)]] void Line(const char* format, ...) override;

  // The previous connection may have ended in the middle of anything.
  void OnNewConnection() { received_ = sent_ = SecretFilter(); }

 private:
  IJNetWorkLogSink* const sink_;
  SecretFilter received_;
  SecretFilter sent_;
};

}  // namespace client
