#include "base/net/host.h"

#include <algorithm>
#include <cstring>

#include "base/net/socket_address.h"
#include "base/win32/winsock.h"

namespace base::host {
namespace {

constexpr int kNameSize = 256;

std::vector<uint32_t> AddressesOf(const std::string& name) {
  std::vector<uint32_t> addresses;
  // Winsock would take the empty name for this machine's.
  if (name.empty() || win32::WinsockStartup() != 0) return addresses;
  // The record belongs to the calling thread.
  const hostent* const found = gethostbyname(name.c_str());
  if (!found || found->h_addrtype != AF_INET) return addresses;
  for (char** entry = found->h_addr_list; *entry; ++entry) {
    uint32_t address = 0;
    std::memcpy(&address, *entry, sizeof address);
    addresses.push_back(ntohl(address));
  }
  return addresses;
}

}  // namespace

uint32_t ParseAddress(const std::string& text) {
  const unsigned long address = inet_addr(text.c_str());
  return address == INADDR_NONE ? 0 : ntohl(address);
}

uint32_t LookUp(const std::string& name) {
  const std::vector<uint32_t> addresses = AddressesOf(name);
  return addresses.empty() ? 0 : addresses.front();
}

std::string Name() {
  char name[kNameSize] = {};
  return win32::WinsockStartup() == 0 && gethostname(name, kNameSize - 1) == 0 ? name : "";
}

// The host name stands for the interfaces, but a machine without a network gets loopback.
std::vector<uint32_t> LocalAddresses() {
  std::vector<uint32_t> addresses;
  for (const uint32_t address : AddressesOf(Name())) {
    if (address == 0 || SocketAddress(address, 0).IsLoopbackIP()) continue;
    if (std::count(addresses.begin(), addresses.end(), address) == 0) addresses.push_back(address);
  }
  return addresses;
}

std::string ExecutablePath() { return win32::Narrow(win32::ModulePath(nullptr)); }

}  // namespace base::host
