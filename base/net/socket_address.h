// An IPv4 endpoint that may also carry the host name it was given as. A plain value.
//
// Addresses and ports are in host byte order. Wherever `resolve` is true, a name that is not a
// dotted address is looked up, which blocks for as long as the system takes.

#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct sockaddr_in;

namespace base {

inline constexpr uint32_t kLoopbackIP = 0x7F000001;
// The ports that an address without one means.
inline constexpr uint16_t kHttpPort = 80;
inline constexpr uint16_t kHttpsPort = 443;

class SocketAddress {
 public:
  SocketAddress() = default;
  SocketAddress(uint32_t ip, int port) : ip_(ip), port_(static_cast<uint16_t>(port)) {}
  SocketAddress(std::string_view host, int port, bool resolve = false);

  void Clear() { *this = {}; }

  // Keeps the text. False when it yields no address.
  bool SetIP(std::string_view host, bool resolve = false);
  // Forgets the host name, which SetResolvedIP keeps.
  void SetIP(uint32_t ip);
  void SetResolvedIP(uint32_t ip) { ip_ = ip; }
  void SetPort(int port) { port_ = static_cast<uint16_t>(port); }

  // Takes the address from the host name, unless there is one already and `force` is false. A
  // failure leaves the address as it was.
  bool ResolveIP(bool force = false, bool resolve = true);

  const std::string& hostname() const { return hostname_; }
  uint32_t ip() const { return ip_; }
  uint16_t port() const { return port_; }

  // The host name when there is one, else the dotted address.
  std::string IPAsString() const;
  std::string PortAsString() const;
  std::string ToString() const;

  bool IsAny() const { return ip_ == 0; }
  bool IsUnresolved() const { return IsAny() && !hostname_.empty(); }
  bool IsLoopbackIP() const;
  bool IsPrivateIP() const;

  // Host names count only between addresses that have no number.
  bool EqualIPs(const SocketAddress& other) const;
  bool EqualPorts(const SocketAddress& other) const { return port_ == other.port_; }
  bool operator==(const SocketAddress& other) const { return EqualPorts(other) && EqualIPs(other); }
  bool operator<(const SocketAddress& other) const;
  size_t Hash() const;

  // The stored form: the address, then the port, each least significant byte first.
  static constexpr size_t Size_() { return 6; }
  void Write_(char* bytes) const;
  void Read_(const char* bytes);

  // Defined in the platform folders, which alone know the record.
  void ToSockAddr(sockaddr_in* record) const;
  void FromSockAddr(const sockaddr_in& record);

  // 0 on failure.
  static uint32_t StringToIP(std::string_view text, bool resolve = false);
  // For tests: stands in for the system's lookup of names, in every thread. Returns the one that it
  // replaces.
  using NameLookUp = uint32_t (*)(const std::string& name);
  static NameLookUp SetNameLookUp(NameLookUp look_up);
  static std::string IPToString(uint32_t ip);
  static std::string GetHostname();
  static bool GetLocalIPs(std::vector<uint32_t>* ips);

 private:
  std::string hostname_;
  uint32_t ip_ = 0;
  uint16_t port_ = 0;
};

}  // namespace base
