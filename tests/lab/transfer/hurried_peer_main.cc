// lab_peer with a steady clock that its test can put forward, so that a time-out of minutes passes
// in seconds. The library is the real one: the two functions below stand before the C library's.

#include <sys/epoll.h>
#include <sys/syscall.h>

#include <ctime>

#include "tests/lab/transfer/clock_lead.h"

namespace {

constexpr int kLongestSleepMs = 10;

// Null while the libraries start.
const std::atomic<int32_t>* const g_lead = lab::MapClockLead(".");

}  // namespace

#pragma GCC visibility push(default)

extern "C" int clock_gettime(clockid_t clock, timespec* time) noexcept {
  const auto result = static_cast<int>(syscall(SYS_clock_gettime, clock, time));
  if (clock == CLOCK_MONOTONIC && g_lead) time->tv_sec += g_lead->load(std::memory_order_relaxed);
  return result;
}

// A thread that slept until its next timer would miss that the clock has moved.
extern "C" int epoll_wait(int poller, epoll_event* events, int count, int timeout_ms) {
  if (timeout_ms > kLongestSleepMs) timeout_ms = kLongestSleepMs;
  return epoll_pwait(poller, events, count, timeout_ms, nullptr);
}

#pragma GCC visibility pop
