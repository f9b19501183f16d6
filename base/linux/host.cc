#include "base/net/host.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <limits.h>
#include <net/if.h>
#include <netdb.h>
#include <unistd.h>

#include <algorithm>

namespace base::host {
namespace {

constexpr size_t kNameSize = 256;

uint32_t AddressOf(const sockaddr* record) {
  return ntohl(reinterpret_cast<const sockaddr_in*>(record)->sin_addr.s_addr);
}

bool ReachesPeers(const ifaddrs& entry) {
  return entry.ifa_addr && entry.ifa_addr->sa_family == AF_INET && (entry.ifa_flags & IFF_UP) &&
         !(entry.ifa_flags & IFF_LOOPBACK);
}

}  // namespace

uint32_t ParseAddress(const std::string& text) {
  const in_addr_t address = inet_addr(text.c_str());
  return address == INADDR_NONE ? 0 : ntohl(address);
}

uint32_t LookUp(const std::string& name) {
  const addrinfo hints = {.ai_family = AF_INET, .ai_socktype = SOCK_STREAM};
  addrinfo* found = nullptr;
  if (getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0) return 0;
  const uint32_t address = AddressOf(found->ai_addr);
  freeaddrinfo(found);
  return address;
}

std::string Name() {
  char name[kNameSize] = {};
  return gethostname(name, sizeof(name) - 1) == 0 ? name : "";
}

// From the interfaces, because the host name often resolves to loopback.
std::vector<uint32_t> LocalAddresses() {
  std::vector<uint32_t> addresses;
  ifaddrs* entries = nullptr;
  if (getifaddrs(&entries) != 0) return addresses;
  for (const ifaddrs* entry = entries; entry; entry = entry->ifa_next) {
    if (!ReachesPeers(*entry)) continue;
    const uint32_t address = AddressOf(entry->ifa_addr);
    if (std::count(addresses.begin(), addresses.end(), address) == 0) addresses.push_back(address);
  }
  freeifaddrs(entries);
  return addresses;
}

std::string ExecutablePath() {
  char path[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof(path));
  return length < 0 ? std::string() : std::string(path, length);
}

}  // namespace base::host
