// Frames the XMPP traffic and lines of diagnostics for the host's log receiver, and leaves
// passwords and tokens out of the traffic.
//
// The network object owns the log while the host has a receiver, and the trace of each connection,
// and uses them on its thread.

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

  // The bytes as they are.
  void Received(std::string_view bytes) override;
  void Sent(std::string_view bytes) override;
  [[gnu::format(printf, 2, 3)]] void Line(const char* format, ...) override;

 private:
  IJNetWorkLogSink* const sink_;
};

// Both directions of one connection, on their way to the log. They are followed also while there is
// none, so that a receiver set in the middle of a secret is shown nothing of it.
class TrafficTrace {
 public:
  void Received(CJNetworkLog* log, std::string_view bytes);
  void Sent(CJNetworkLog* log, std::string_view bytes);

 private:
  SecretFilter received_;
  SecretFilter sent_;
};

}  // namespace client
