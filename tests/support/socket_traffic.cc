/*
 * Exchanges bytes that depend only on their offset, so a receiver can check them without a copy
 * from the sender. SendPattern and ReceivePattern ask BytePattern for the chunk at their current
 * offset and move on by what went through. MedianRoundTrip runs the two in turn on one socket,
 * while Forward passes bytes on unchecked.
 */
#include "tests/support/socket_traffic.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tests/support/byte_pattern.h"

namespace test {
namespace {

bool SendAll(base::NativeSocket& socket, std::string_view bytes) {
  while (!bytes.empty()) {
    const int count = socket.Send(bytes.data(), bytes.size()).value;
    if (count <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(count));
  }
  return true;
}

// Empty at the end.
std::string_view Receive(base::NativeSocket& socket, std::string& buffer, size_t limit) {
  const int count = socket.Receive(buffer.data(), limit).value;
  return {buffer.data(), static_cast<size_t>(std::max(count, 0))};
}

}  // namespace

uint64_t SendPattern(base::NativeSocket& socket, uint64_t size) {
  uint64_t sent = 0;
  while (sent < size) {
    const std::string_view bytes = BytePattern(sent, size - sent);
    if (!SendAll(socket, bytes)) break;
    // A chunk counts only once it has gone out whole; a failure midway leaves its sent part out of
    // the total.
    sent += bytes.size();
  }
  return sent;
}

uint64_t ReceivePattern(base::NativeSocket& socket, uint64_t size, int rest_ms) {
  // Receive writes up to expected.size() bytes here, so no later chunk may be longer than the one
  // at offset 0.
  std::string buffer(BytePattern(0, size).size(), '\0');
  uint64_t received = 0;
  while (received < size) {
    const std::string_view expected = BytePattern(received, size - received);
    const std::string_view bytes = Receive(socket, buffer, expected.size());
    if (bytes.empty() || !expected.starts_with(bytes)) break;
    received += bytes.size();
    std::this_thread::sleep_for(std::chrono::milliseconds(rest_ms));
  }
  return received;
}

double MedianRoundTrip(base::NativeSocket& socket, size_t size, int rounds) {
  std::vector<double> times;
  for (int round = 0; round < rounds; ++round) {
    const auto start = std::chrono::steady_clock::now();
    // All of `size` is written before any is read back, so the way there and back must be able to
    // hold that much.
    if (SendPattern(socket, size) != size || ReceivePattern(socket, size) != size) return 0;
    times.push_back(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  // Index 2 for 5 rounds and also for 4, where it is the upper of the two middle times.
  return times.empty() ? 0 : times[times.size() / 2];
}

void Forward(base::NativeSocket& from, base::NativeSocket& to) {
  std::string buffer(kPatternPeriod, '\0');
  while (true) {
    const std::string_view bytes = Receive(from, buffer, buffer.size());
    if (bytes.empty() || !SendAll(to, bytes)) return;
  }
}

}  // namespace test
