#include "client/network_log.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "vorkatel/network.h"

namespace client {
namespace {

constexpr size_t kLongestLine = 1024;

std::string Frame(std::string_view direction, std::string_view bytes) {
  return std::string(direction).append("\n").append(bytes).append("\n");
}

}  // namespace

void CJNetworkLog::Received(std::string_view bytes) {
  if (bytes.empty()) return;
  const std::string text = Frame("RECV:", bytes);
  sink_->OnReceived(text.c_str(), static_cast<int>(text.size()));
}

void CJNetworkLog::Sent(std::string_view bytes) {
  if (bytes.empty()) return;
  const std::string text = Frame("SEND:", bytes);
  sink_->OnSent(text.c_str(), static_cast<int>(text.size()));
}

void CJNetworkLog::Line(const char* format, ...) {
  char line[kLongestLine + 1] = {};
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(line, sizeof(line), format, arguments);
  va_end(arguments);
  sink_->OnLine("%s", line);
}

void TrafficTrace::Received(CJNetworkLog* log, std::string_view bytes) {
  if (!log) return received_.Follow(bytes);
  log->Received(received_.Apply(bytes));
}

void TrafficTrace::Sent(CJNetworkLog* log, std::string_view bytes) {
  if (!log) return sent_.Follow(bytes);
  log->Sent(sent_.Apply(bytes));
}

}  // namespace client
