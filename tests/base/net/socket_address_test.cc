#include "base/net/socket_address.h"

#include <gtest/gtest.h>

#include <vector>

namespace base {
namespace {

using namespace std::string_view_literals;

TEST(SocketAddressTest, KeepsTheTextThatItWasGiven) {
  SocketAddress address("10.1.2.3", 65535);
  EXPECT_EQ(address.ip(), 0x0A010203u);
  EXPECT_EQ(address.hostname(), "10.1.2.3");
  EXPECT_EQ(SocketAddress(0xC0A800FF, 65535).ToString(), "192.168.0.255:65535");

  EXPECT_FALSE(address.SetIP("name.invalid"));
  EXPECT_TRUE(address.IsUnresolved());
  EXPECT_EQ(address.ToString(), "name.invalid:65535");

  address.SetResolvedIP(7);
  EXPECT_TRUE(address.ResolveIP(/*force=*/false, /*resolve=*/false));
  EXPECT_FALSE(address.ResolveIP(/*force=*/true, /*resolve=*/false));
  EXPECT_EQ(address.ip(), 7u);
  EXPECT_EQ(address.IPAsString(), "name.invalid");

  address.SetIP(8);
  EXPECT_EQ(address.IPAsString(), "0.0.0.8");
  address.Clear();
  EXPECT_EQ(address.ToString(), "0.0.0.0:0");
}

TEST(SocketAddressTest, LooksNamesUpOnlyWhenAsked) {
  for (const std::string_view text :
       {""sv, "localhost"sv, "255.255.255.255"sv, "1.2.3.256"sv, "1.2.3.4\0.evil"sv}) {
    EXPECT_EQ(SocketAddress::StringToIP(text), 0u) << text;
  }
  EXPECT_TRUE(SocketAddress("localhost", 80, /*resolve=*/true).IsLoopbackIP());
  EXPECT_FALSE(SocketAddress::GetHostname().empty());
}

// The host name may well resolve to loopback, which no peer accepts.
TEST(SocketAddressTest, LoopbackIsNoLocalNetwork) {
  std::vector<uint32_t> ips = {kLoopbackIP};
  const bool found = SocketAddress::GetLocalIPs(&ips);
  EXPECT_EQ(found, !ips.empty());
  for (const uint32_t ip : ips) EXPECT_FALSE(SocketAddress(ip, 0).IsLoopbackIP());
}

TEST(SocketAddressTest, KnowsThePrivateBlocksToTheirEdges) {
  for (const char* ip :
       {"127.255.255.255", "10.0.0.0", "172.16.0.0", "172.31.255.255", "192.168.255.1"}) {
    EXPECT_TRUE(SocketAddress(ip, 0).IsPrivateIP()) << ip;
  }
  for (const char* ip :
       {"11.0.0.0", "172.15.255.255", "172.32.0.0", "192.169.0.0", "169.254.1.1"}) {
    EXPECT_FALSE(SocketAddress(ip, 0).IsPrivateIP()) << ip;
  }
  EXPECT_FALSE(SocketAddress("10.0.0.1", 0).IsLoopbackIP());
}

TEST(SocketAddressTest, OrdersByAddressThenUnresolvedNameThenPort) {
  const std::vector<SocketAddress> ascending = {{"a", 9},       {"b", 1},        {"b", 2},
                                                {"1.0.0.1", 5}, {0x01000001, 6}, {"200.0.0.1", 1}};
  for (size_t i = 0; i < ascending.size(); ++i) {
    for (size_t j = 0; j < ascending.size(); ++j) {
      EXPECT_EQ(ascending[i] < ascending[j], i < j) << i << " " << j;
      EXPECT_EQ(ascending[i] == ascending[j], i == j) << i << " " << j;
    }
  }
  EXPECT_EQ(SocketAddress("1.0.0.1", 5), SocketAddress(0x01000001, 5));
  EXPECT_EQ(SocketAddress(0x01020304, 0xF00F).Hash(), 0xF10DF30Bu);
}

TEST(SocketAddressTest, IsStoredLeastSignificantByteFirst) {
  char bytes[SocketAddress::Size_()];
  SocketAddress(0xC0A80102, 0xF001).Write_(bytes);
  EXPECT_EQ(std::string_view(bytes, sizeof(bytes)), "\x02\x01\xA8\xC0\x01\xF0");
  SocketAddress read("stale", 1);
  read.Read_(bytes);
  EXPECT_EQ(read.ToString(), "192.168.1.2:61441");
}

}  // namespace
}  // namespace base
