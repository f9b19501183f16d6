#include <gmock/gmock.h>

#include <vector>

#include "http/speed_measure.h"
#include "http/stream_counter.h"
#include "http/stream_relay.h"
#include "tests/support/fake_clock.h"
#include "tests/support/scripted_stream.h"

namespace base {
namespace {

using test::ScriptedStream;
using testing::ElementsAre;

TEST(SpeedMeasure, CountsTheBucketsOfTheLastThreeSecondsAtAnyTick) {
  for (const uint32_t start : {1'000'000u, 0x7FFFFFC0u, 0x90000000u, 0xFFFFFFC0u}) {
    SCOPED_TRACE(start);
    test::FakeClock clock(start);
    SpeedMeasure meter;
    meter.Add(1000);
    clock.Advance(99);
    meter.Add(2000);
    clock.Advance(1);
    meter.Add(302);
    clock.Advance(2900);
    EXPECT_EQ(meter.Get(), 1100);
    clock.Advance(1);
    EXPECT_EQ(meter.Get(), 100);
    clock.Advance(100);
    EXPECT_EQ(meter.Get(), 0);

    for (int bucket = 0; bucket < 200; ++bucket, clock.Advance(100)) meter.Add(50);
    EXPECT_EQ(meter.Get(), 500);
  }
}

TEST(StreamCounter, CountsWhatMovedAndSignalsAfterEveryCall) {
  const test::FakeClock clock;
  auto inner = std::make_unique<ScriptedStream>();
  inner->incoming = "abcdef";
  inner->write_room = 3;
  inner->write_error = 10054;
  StreamCounter counter(std::move(inner));
  counter.total = 100;
  HasSlots slots;
  std::vector<uint32_t> totals;
  counter.SignalBytes.Connect(&slots, [&](uint32_t total) { totals.push_back(total); });

  char buffer[16];
  size_t count = 0;
  int error = 0;
  EXPECT_EQ(counter.Read(buffer, sizeof buffer, nullptr, nullptr), StreamResult::kSuccess);
  EXPECT_EQ(counter.Read(buffer, sizeof buffer, nullptr, nullptr), StreamResult::kBlock);
  EXPECT_EQ(counter.Write("12345", 5, &count, nullptr), StreamResult::kSuccess);
  EXPECT_EQ(counter.Write("45", 2, nullptr, &error), StreamResult::kError);

  EXPECT_THAT(totals, ElementsAre(106, 106, 109, 109));
  EXPECT_EQ(count, 3u);
  EXPECT_EQ(error, 10054);
  EXPECT_EQ(counter.read_meter.Get(), 2);
  EXPECT_EQ(counter.write_meter.Get(), 1);
  EXPECT_EQ(counter.start_tick, clock.Now());
}

class StreamRelayTest : public testing::Test, public HasSlots {
 protected:
  StreamRelayTest() {
    relay.SignalClosed.Connect(this, [this](StreamRelay*, int error) { closes.push_back(error); });
  }

  ScriptedStream* const a = new ScriptedStream;
  ScriptedStream* const b = new ScriptedStream;
  StreamRelay relay{std::unique_ptr<StreamInterface>(a), std::unique_ptr<StreamInterface>(b), 4};
  std::vector<int> closes;
};

TEST_F(StreamRelayTest, WaitsForASlowSideAndLosesNothing) {
  a->incoming = "0123456789";
  b->state = StreamState::kOpening;
  ASSERT_TRUE(relay.Start());
  EXPECT_EQ(a->incoming, "456789");

  b->write_room = 3;
  b->CompleteOpening();
  EXPECT_EQ(b->TakeWritten(), "012");
  b->Deliver("the other way");
  EXPECT_EQ(a->TakeWritten(), "the other way");
  b->GiveRoom();
  EXPECT_EQ(b->TakeWritten(), "3456789");
  EXPECT_THAT(closes, ElementsAre());
}

TEST_F(StreamRelayTest, WritesWhatItHoldsBeforeItCloses) {
  a->write_room = 0;
  b->write_room = 0;
  a->Deliver("abc");
  b->Deliver("xyz");
  a->write_room = 2;
  b->write_room = 10;
  a->read_error = 10054;
  a->HangUp(10053);
  b->HangUp();

  EXPECT_EQ(b->TakeWritten(), "abc");
  EXPECT_EQ(a->TakeWritten(), "xy");
  EXPECT_EQ(a->state, StreamState::kClosed);
  EXPECT_EQ(b->state, StreamState::kClosed);
  EXPECT_THAT(closes, ElementsAre(10054));
}

TEST_F(StreamRelayTest, ReportsTheErrorOfACloseEvent) {
  b->HangUp(10060);
  EXPECT_THAT(closes, ElementsAre(10060));
}

TEST_F(StreamRelayTest, StartFailsWithAFailingWrite) {
  a->incoming = "abc";
  b->write_room = 0;
  b->write_error = 10057;
  EXPECT_FALSE(relay.Start());
  EXPECT_THAT(closes, ElementsAre(10057));
}

}  // namespace
}  // namespace base
