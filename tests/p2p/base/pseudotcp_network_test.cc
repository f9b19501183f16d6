// Two engines against a hostile network: every byte must arrive, in order, in both directions.

#include <gtest/gtest.h>

#include "tests/support/captured_log.h"
#include "tests/support/pseudotcp_link.h"

namespace {

using test::Engine;

constexpr uint32_t kSeeds = 12;
// Twice round the larger rings.
constexpr uint64_t kForward = 900'000;
constexpr uint64_t kBackward = 100'000;
constexpr int kLimitMs = 3'600'000;

class PseudoTcpNetworkTest : public testing::TestWithParam<Engine> {
 protected:
  struct World {
    World(uint32_t seed, const test::Path& path, uint32_t start_tick = 1'000'000,
          uint32_t first_seq = 0)
        : simulation(seed, start_tick) {
      simulation.network().default_path() = path;
      link.emplace(&simulation, GetParam(), first_seq);
      link->caller.Write(kForward);
      link->listener.Write(kBackward);
    }

    bool Reach(uint64_t forward) {
      return simulation.RunUntil([&] { return link->listener.received() >= forward; }, kLimitMs);
    }
    void ExpectDelivery() {
      Reach(kForward);
      simulation.RunUntil([&] { return link->caller.received() >= kBackward; }, kLimitMs);
      EXPECT_EQ(link->listener.received(), kForward);
      EXPECT_EQ(link->caller.received(), kBackward);
      EXPECT_EQ(link->caller.close_error() + link->listener.close_error(), 0);
    }

    test::Simulation simulation;
    std::optional<test::PseudoTcpLink> link;
  };

  static constexpr test::Path kRough = {
      .delay_ms = 15, .jitter_ms = 20, .loss = 0.05, .duplication = 0.02};

  test::CapturedLog silence_;
};

INSTANTIATE_TEST_SUITE_P(Engines, PseudoTcpNetworkTest,
                         testing::Values(Engine::kNaive, Engine::kSelective));

TEST_P(PseudoTcpNetworkTest, SurvivesLossDuplicationAndReordering) {
  const test::Path paths[] = {
      {.delay_ms = 20, .loss = 0.01},
      {.delay_ms = 20, .loss = 0.2},
      {.delay_ms = 20, .duplication = 0.3},
      {.delay_ms = 5, .jitter_ms = 60},
      {.delay_ms = 300, .bytes_per_second = 100'000, .queue_bytes = 8000},
      {.delay_ms = 10, .jitter_ms = 40, .loss = 0.2, .duplication = 0.1},
  };
  for (const test::Path& path : paths) {
    for (uint32_t seed = 1; seed <= kSeeds; ++seed) {
      SCOPED_TRACE(testing::Message() << "path " << &path - paths << ", seed " << seed);
      World(seed, path).ExpectDelivery();
    }
  }
}

TEST_P(PseudoTcpNetworkTest, SurvivesAShrinkingMtu) {
  for (uint32_t seed = 1; seed <= kSeeds; ++seed) {
    SCOPED_TRACE(seed);
    World world(seed, kRough);
    uint64_t progress = 0;
    for (const size_t mtu : {1006, 576, 296}) {
      ASSERT_TRUE(world.Reach(progress += kForward / 4));
      world.simulation.network().default_path().mtu = mtu;
    }
    world.ExpectDelivery();
  }
}

TEST_P(PseudoTcpNetworkTest, SurvivesAStalledReader) {
  for (uint32_t seed = 1; seed <= kSeeds; ++seed) {
    SCOPED_TRACE(seed);
    World world(seed, kRough);
    ASSERT_TRUE(world.Reach(10'000));
    world.link->listener.set_reading(false);
    world.simulation.RunFor(120'000);
    world.link->listener.set_reading(true);
    EXPECT_LT(world.link->listener.received(), kForward);
    world.ExpectDelivery();
  }
}

// Where the numbers begin must make no difference at all.
TEST_P(PseudoTcpNetworkTest, TakesTheSameCourseAcrossEveryWrap) {
  const auto course = [](uint32_t seed, uint32_t start_tick, uint32_t first_seq) {
    World world(seed, kRough, start_tick, first_seq);
    world.ExpectDelivery();
    return std::pair(base::Time() - start_tick, world.simulation.network().counters().bytes);
  };
  for (uint32_t seed = 1; seed <= kSeeds; ++seed) {
    SCOPED_TRACE(seed);
    const auto plain = course(seed, 1'000'000, 0);
    EXPECT_EQ(course(seed, 1'000'000, -7001 * seed), plain);
    EXPECT_EQ(course(seed, 0x8000'0000 - 211 * seed, 0x8000'0000 - 7001 * seed), plain);
    // Only nearly the same: on the wire, an echo of tick 0 reads as no echo.
    EXPECT_LT(course(seed, -211 * seed, 0).first, 2 * plain.first);
  }
}

}  // namespace
