// Sends ICMP echo requests through the system's library, and waits for each answer. It belongs to
// one caller's thread.

#pragma once

#include <cstdint>
#include <vector>

#include "base/win32/winsock.h"

// They need the definitions above.
#include <ipexport.h>
// And this the one before.
#include <icmpapi.h>

namespace base {

class IcmpPinger {
 public:
  enum class Result { kFailed = 0, kTooLarge = 1, kTimedOut = 2, kReply = 3 };

  IcmpPinger();
  IcmpPinger(const IcmpPinger&) = delete;
  IcmpPinger& operator=(const IcmpPinger&) = delete;
  ~IcmpPinger();

  bool valid() const { return echo_ != INVALID_HANDLE_VALUE; }

  // `ip` is in host byte order.
  Result Ping(uint32_t ip, uint16_t payload_size, uint32_t timeout_ms, uint8_t time_to_live,
              bool allow_fragments);

  static uint32_t ReplySize(uint32_t payload_size);
  // Whether this is a 32-bit process on 64-bit Windows.
  static bool IsWow64();

 private:
  const HMODULE library_;
  decltype(IcmpCloseHandle)* close_ = nullptr;
  decltype(IcmpSendEcho)* send_ = nullptr;
  HANDLE echo_ = INVALID_HANDLE_VALUE;
  std::vector<char> request_;
  std::vector<char> reply_;
};

}  // namespace base
