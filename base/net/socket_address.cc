#include "base/net/socket_address.h"

#include <algorithm>
#include <atomic>
#include <iterator>

#include "base/net/host.h"

namespace base {
namespace {

constinit std::atomic<SocketAddress::NameLookUp> g_name_look_up = &host::LookUp;

struct Block {
  bool Holds(uint32_t ip) const { return (ip ^ first) >> (32 - prefix_bits) == 0; }

  uint32_t first;
  int prefix_bits;
};

constexpr Block kLoopbackBlock = {0x7F000000, 8};
constexpr Block kPrivateBlocks[] = {
    kLoopbackBlock, {0x0A000000, 8}, {0xAC100000, 12}, {0xC0A80000, 16}};

}  // namespace

SocketAddress::SocketAddress(std::string_view host, int port, bool resolve) {
  SetIP(host, resolve);
  SetPort(port);
}

bool SocketAddress::SetIP(std::string_view host, bool resolve) {
  hostname_ = host;
  ip_ = StringToIP(hostname_, resolve);
  return ip_ != 0;
}

void SocketAddress::SetIP(uint32_t ip) {
  hostname_.clear();
  ip_ = ip;
}

bool SocketAddress::ResolveIP(bool force, bool resolve) {
  if (hostname_.empty() || (!force && !IsAny())) return true;
  const uint32_t ip = StringToIP(hostname_, resolve);
  if (ip == 0) return false;
  ip_ = ip;
  return true;
}

std::string SocketAddress::IPAsString() const {
  return hostname_.empty() ? IPToString(ip_) : hostname_;
}

std::string SocketAddress::PortAsString() const { return std::to_string(port_); }

std::string SocketAddress::ToString() const { return IPAsString() + ':' + PortAsString(); }

bool SocketAddress::IsLoopbackIP() const { return kLoopbackBlock.Holds(ip_); }

bool SocketAddress::IsPrivateIP() const {
  return std::any_of(std::begin(kPrivateBlocks), std::end(kPrivateBlocks),
                     [this](const Block& block) { return block.Holds(ip_); });
}

bool SocketAddress::EqualIPs(const SocketAddress& other) const {
  return ip_ == other.ip_ && (!IsAny() || hostname_ == other.hostname_);
}

bool SocketAddress::operator<(const SocketAddress& other) const {
  if (ip_ != other.ip_) return ip_ < other.ip_;
  if (!EqualIPs(other)) return hostname_ < other.hostname_;
  return port_ < other.port_;
}

size_t SocketAddress::Hash() const { return (uint32_t{port_} << 16 | port_) ^ ip_; }

void SocketAddress::Write_(char* bytes) const {
  const uint64_t packed = uint64_t{port_} << 32 | ip_;
  for (size_t i = 0; i < Size_(); ++i) bytes[i] = static_cast<char>(packed >> (8 * i));
}

void SocketAddress::Read_(const char* bytes) {
  uint64_t packed = 0;
  for (size_t i = 0; i < Size_(); ++i) {
    packed |= uint64_t{static_cast<uint8_t>(bytes[i])} << (8 * i);
  }
  *this = SocketAddress(static_cast<uint32_t>(packed), static_cast<int>(packed >> 32));
}

uint32_t SocketAddress::StringToIP(std::string_view text, bool resolve) {
  // The system would stop at a NUL, and so answer for another name.
  if (text.empty() || text.find('\0') != std::string_view::npos) return 0;
  const std::string name(text);
  const uint32_t ip = host::ParseAddress(name);
  return ip == 0 && resolve ? g_name_look_up.load()(name) : ip;
}

SocketAddress::NameLookUp SocketAddress::SetNameLookUp(NameLookUp look_up) {
  return g_name_look_up.exchange(look_up);
}

std::string SocketAddress::IPToString(uint32_t ip) {
  std::string text = std::to_string(ip >> 24);
  for (const int shift : {16, 8, 0}) text += '.' + std::to_string(ip >> shift & 0xFF);
  return text;
}

std::string SocketAddress::GetHostname() { return host::Name(); }

bool SocketAddress::GetLocalIPs(std::vector<uint32_t>* ips) {
  *ips = host::LocalAddresses();
  return !ips->empty();
}

}  // namespace base
