// Frames the XMPP traffic and lines of diagnostics for the host's log receiver.
//
// The network object owns it while the host has a receiver, and uses it on its thread.

#pragma once

#include <string_view>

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

 private:
  IJNetWorkLogSink* const sink_;
};

}  // namespace client
