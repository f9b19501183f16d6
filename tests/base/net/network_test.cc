#include "base/net/network.h"

#include <gtest/gtest.h>

#include "base/net/socket_address.h"
#include "tests/support/fake_clock.h"

namespace base {
namespace {

struct ListedNetworks : NetworkManager {
  void CreateNetworks(std::vector<std::unique_ptr<Network>>* networks) override {
    for (const auto& [name, ip] : list) networks->push_back(std::make_unique<Network>(name, ip));
  }
  std::vector<Network*> Get() {
    std::vector<Network*> networks;
    GetNetworks(&networks);
    return networks;
  }

  std::vector<std::pair<std::string, uint32_t>> list;
};

struct Meter : QualityProvider {
  bool IsMeasured() override { return quality != 0; }
  double CurrentQuality() override { return quality; }

  double quality = 0;
};

TEST(NetworkTest, EachLocalAddressIsANetwork) {
  std::vector<uint32_t> ips;
  SocketAddress::GetLocalIPs(&ips);
  NetworkManager manager;
  std::vector<Network*> networks;
  manager.GetNetworks(&networks);
  ASSERT_EQ(networks.size(), ips.size());
  for (size_t i = 0; i < ips.size(); ++i) {
    EXPECT_EQ(networks[i]->ip(), ips[i]);
    EXPECT_EQ(networks[i]->name(), SocketAddress::IPToString(ips[i]));
  }
}

TEST(NetworkTest, ANameKeepsItsRecord) {
  ListedNetworks manager;
  manager.list = {{"wlan", 1}, {"eth0 cable", 2}};
  const std::vector<Network*> first = manager.Get();
  manager.list = {{"eth0 cable", 0x0A000005}};
  EXPECT_EQ(manager.Get(), std::vector{first[1]});
  EXPECT_EQ(first[1]->ToString(), "Net[eth0:10.0.0.5]");
  EXPECT_EQ(first[0]->name(), "wlan");
}

TEST(NetworkTest, RecentMeasurementsWeighMore) {
  test::FakeClock clock(0xFFFFFF00);
  Network network("n", 1);
  Meter meter;
  network.StartSession(&meter);
  network.EstimateQuality();
  EXPECT_EQ(network.quality(), 3.35);

  meter.quality = 1;
  network.EstimateQuality();
  EXPECT_DOUBLE_EQ(network.quality(), 1);

  clock.Advance(2000);
  meter.quality = 8;
  network.EstimateQuality();
  EXPECT_NEAR(network.quality(), (1.5 * 1 + 2 * 8) / 3.5, 1e-9);

  network.StopSession(&meter);
  clock.Advance(1'000'000);
  network.EstimateQuality();
  EXPECT_NEAR(network.quality(), 4.5, 1e-9);
}

TEST(NetworkTest, StateSurvivesAsText) {
  const std::string state =
      "{a={ed=0.5,en=1.66667,lt=4000000000,ud=0.5,un=1.66667},b={ed=0,en=0,lt=7,ud=1e+06,un=0}}";
  ListedNetworks manager;
  manager.list = {{"a", 1}};
  Network* const held = manager.Get()[0];
  held->AddDataPoint(4'000'000'000, 10.0 / 3);
  manager.SetState("{b={lt=7,ud=1000000}}");
  EXPECT_EQ(manager.GetState(), state);

  manager.SetState("{a={ud=2,un=9,ed=0,en=0}}");
  held->EstimateQuality();
  EXPECT_EQ(held->quality(), 4.5);

  NetworkManager restored;
  for (const char* broken : {"", "{}", "{", "{a", "}}}"}) restored.SetState(broken);
  EXPECT_EQ(restored.GetState(), "{}");
  restored.SetState(state);
  EXPECT_EQ(restored.GetState(), state);
}

}  // namespace
}  // namespace base
