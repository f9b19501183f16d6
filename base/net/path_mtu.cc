#include "base/net/path_mtu.h"

namespace base {
namespace {

constexpr uint16_t kPlateaus[] = {65535, 32000, 17914, 8166, 4352, 2002, 1492, 1006, 508, 296};
constexpr uint16_t kSmallestMTU = 68;

}  // namespace

std::optional<uint16_t> EstimatePathMTU(const std::function<NativeSocket::Probe(int size)>& probe) {
  for (const uint16_t size : kPlateaus) {
    const NativeSocket::Probe result = probe(size);
    if (result == NativeSocket::Probe::kFailed) return std::nullopt;
    if (result == NativeSocket::Probe::kFits) return size;
  }
  return kSmallestMTU;
}

}  // namespace base
