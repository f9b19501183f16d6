// Two engines against a hostile network: every byte must arrive, in order, in both directions.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>

#include "base/text/ascii.h"
#include "p2p/base/pseudotcp_segment.h"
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

// A stranger's segments of another conversation, and on the naive engine every segment of the
// transfer, reach record sites; each site writes only a few records a second, and counts the rest.
TEST_P(PseudoTcpNetworkTest, RecordsStayFewWhilePacketsKeepComing) {
  const test::CapturedLog records(base::LogSeverity::kError);
  World world(1, {.delay_ms = 20});
  base::AsyncUDPSocket stranger(
      world.simulation.network().CreateAsyncSocket(base::SocketType::kDatagram));
  stranger.Bind({test::IP("10.0.0.66"), test::PseudoTcpLink::kPort});
  const base::SocketAddress target(test::PseudoTcpLink::kListenerIP, test::PseudoTcpLink::kPort);
  char wrong[p2p::Segment::kHeaderSize] = {};
  p2p::Segment{.conversation = 1}.WriteHeader(wrong);
  const auto refuse = [&] { stranger.SendTo(wrong, sizeof wrong, target); };

  constexpr int kSeconds = 20;
  constexpr int kPerStep = 20;  // Every 10 ms.
  const uint32_t start = base::Time();
  int refused = 0;
  for (int step = 0; step < kSeconds * 100; ++step, refused += kPerStep) {
    for (int i = 0; i < kPerStep; ++i) refuse();
    world.simulation.RunFor(10);
  }
  // What the last second held back is told with the next record of the site.
  world.simulation.RunFor(2000);
  refuse();
  ++refused;
  world.simulation.RunFor(100);
  world.ExpectDelivery();
  const int32_t seconds = base::TimeDiff(base::Time(), start) / 1000 + 1;

  const std::regex record(R"(\[[0-9:]+\] Error\(([a-z_.]+:[0-9]+)\): (.*))");
  const std::regex held_back("([0-9]+) more like this");
  std::map<std::string, int> per_site;
  std::map<std::string, uint64_t> told_per_site;  // Written, and counted as held back.
  std::string refusal_site;
  for (const std::string& line : base::SplitString(records.text(), "\n")) {
    std::smatch match;
    std::smatch count;
    ASSERT_TRUE(std::regex_match(line, match, record)) << line;
    const std::string text = match[2];
    ++per_site[match[1]];
    told_per_site[match[1]] += std::regex_match(text, count, held_back) ? std::stoul(count[1]) : 1;
    if (text == "wrong conversation") refusal_site = match[1];
  }
  ASSERT_FALSE(refusal_site.empty());
  const uint64_t refusals_told = told_per_site[refusal_site];
  EXPECT_EQ(refusals_told, static_cast<uint64_t>(refused));
  for (const auto& [site, count] : per_site) {
    EXPECT_LE(count, (base::LogRate::kRecordsPerSecond + 1) * seconds) << site;
  }
}

// A stranger on the path sends one-byte segments two bytes apart beyond a gap, and then one of them
// again and again. Each asks for an acknowledgement at once, and gets no more than one datagram,
// which is no larger than the segment, or where that is too short, than a report of the one range
// nearest the gap.
TEST_P(PseudoTcpNetworkTest, AnswersEachSegmentWithOneDatagramOfItsSizeAtMost) {
  test::Simulation simulation;
  simulation.network().default_path() = {.delay_ms = 20, .mtu = test::PseudoTcpLink::kMtu};
  test::PseudoTcpLink link(&simulation, GetParam());
  simulation.RunFor(1000);
  int64_t answers = 0;
  int64_t answer_bytes = 0;
  simulation.network().set_filter([&](const test::Datagram& datagram) {
    if (datagram.from.ip() == test::PseudoTcpLink::kListenerIP) {
      ++answers;
      answer_bytes += static_cast<int64_t>(datagram.data.size());
    }
    return true;
  });
  base::AsyncUDPSocket stranger(
      simulation.network().CreateAsyncSocket(base::SocketType::kDatagram));
  stranger.Bind({test::IP("10.0.0.66"), test::PseudoTcpLink::kPort});
  const base::SocketAddress target(test::PseudoTcpLink::kListenerIP, test::PseudoTcpLink::kPort);
  const auto send = [&](uint32_t seq) {
    char segment[p2p::Segment::kHeaderSize + 1] = {};
    // The connect took sequence number 0, so 1 is the next one expected.
    p2p::Segment{.seq = seq, .ack = 1, .window = 1000, .timestamp = base::Time()}.WriteHeader(
        segment);
    segment[p2p::Segment::kHeaderSize] = 'x';
    stranger.SendTo(segment, sizeof segment, target);
  };

  constexpr int kScattered = 4000;
  constexpr int kRepeats = 1000;
  for (int i = 0; i < kScattered; ++i) {
    send(3 + 2 * i);
    if (i % 100 == 99) simulation.RunFor(1);
  }
  for (int i = 0; i < kRepeats; ++i) {
    send(3);
    if (i % 100 == 99) simulation.RunFor(1);
  }
  simulation.RunFor(1000);
  // A few more for the link's own timers.
  EXPECT_LE(answers, kScattered + kRepeats + 10) << answer_bytes << " bytes";
  constexpr int64_t kOneRangeReport = p2p::Segment::kHeaderSize + 19 + 8;
  EXPECT_LE(answer_bytes, answers * kOneRangeReport);
}

}  // namespace
