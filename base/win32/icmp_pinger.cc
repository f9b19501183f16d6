#include "base/win32/icmp_pinger.h"

#include <algorithm>

namespace base {
namespace {

constexpr char kFiller = 'z';
constexpr uint32_t kIcmpErrorSize = 8;

}  // namespace

IcmpPinger::IcmpPinger()
    : library_(LoadLibraryExW(L"icmp.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32)) {
  if (!library_) return;
  auto* const create = win32::FindFunction<decltype(IcmpCreateFile)>(library_, "IcmpCreateFile");
  close_ = win32::FindFunction<decltype(IcmpCloseHandle)>(library_, "IcmpCloseHandle");
  send_ = win32::FindFunction<decltype(IcmpSendEcho)>(library_, "IcmpSendEcho");
  if (create && close_ && send_) echo_ = create();
}

IcmpPinger::~IcmpPinger() {
  if (valid()) close_(echo_);
  if (library_) FreeLibrary(library_);
}

IcmpPinger::Result IcmpPinger::Ping(uint32_t ip, uint16_t payload_size, uint32_t timeout_ms,
                                    uint8_t time_to_live, bool allow_fragments) {
  if (!valid()) return Result::kFailed;
  request_.resize(payload_size, kFiller);
  reply_.resize(ReplySize(payload_size));
  IP_OPTION_INFORMATION options = {.Ttl = time_to_live};
  if (!allow_fragments) options.Flags = IP_FLAG_DF;
  if (send_(echo_, htonl(ip), request_.data(), payload_size, &options, reply_.data(), reply_.size(),
            timeout_ms) != 0) {
    return Result::kReply;
  }
  const DWORD error = GetLastError();
  if (error == IP_PACKET_TOO_BIG) return Result::kTooLarge;
  return error == IP_REQ_TIMED_OUT ? Result::kTimedOut : Result::kFailed;
}

uint32_t IcmpPinger::ReplySize(uint32_t payload_size) {
  return sizeof(ICMP_ECHO_REPLY) + std::max(payload_size, kIcmpErrorSize);
}

bool IcmpPinger::IsWow64() {
  BOOL wow64 = FALSE;
  return IsWow64Process(GetCurrentProcess(), &wow64) && wow64;
}

}  // namespace base
