#include "base/thread/message_queue.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/thread/thread.h"
#include "base/thread/timer.h"
#include "tests/support/simulation.h"

namespace base {
namespace {

using Ids = std::vector<uint32_t>;

struct Recorder : MessageHandler {
  void OnMessage(Message& message) override { ids.push_back(message.id); }
  Ids ids;
};

class MessageQueueTest : public testing::Test {
 protected:
  test::Simulation simulation_;
  Thread& queue_ = *Thread::Current();
  Recorder recorder_;
};

TEST_F(MessageQueueTest, DueMessagesFollowPostedOnesInTriggerThenPostingOrder) {
  queue_.PostDelayed(20, &recorder_, 6);
  for (const uint32_t id : {3, 4, 5}) queue_.PostDelayed(10, &recorder_, id);
  queue_.Post(&recorder_, 1);
  queue_.Post(&recorder_, 2);
  simulation_.clock().Advance(20);

  EXPECT_TRUE(queue_.ProcessMessages(1));
  EXPECT_EQ(recorder_.ids, (Ids{1, 2, 3, 4, 5, 6}));
}

TEST_F(MessageQueueTest, DelaysHoldAcrossTheWrapOfTheTick) {
  while (Time() != 0u - 100) simulation_.clock().Advance(std::min(0u - 100 - Time(), 1u << 30));
  queue_.PostDelayed(200, &recorder_, 2);
  queue_.PostDelayed(50, &recorder_, 1);

  Message message;
  ASSERT_TRUE(queue_.Get(&message));
  EXPECT_EQ(Time(), 0u - 50);
  EXPECT_FALSE(queue_.Get(&message, 149));
  ASSERT_TRUE(queue_.Get(&message));
  EXPECT_EQ(Time(), 100u);
  EXPECT_EQ(message.id, 2u);
  EXPECT_TRUE(TimeIsBetween(100, 0, 0u - 50));
  EXPECT_FALSE(TimeIsBetween(100, 101, 0u - 50));
}

TEST_F(MessageQueueTest, ClearingDeletesPayloadsAndKeepsTheRestInOrder) {
  const auto payload = std::make_shared<int>();
  auto doomed = std::make_unique<Recorder>();
  queue_.Post(&recorder_, 9, MakeMessageData(payload));
  queue_.Post(&recorder_, 1);
  queue_.Post(doomed.get(), 1, MakeMessageData(payload));
  queue_.PostDelayed(5, doomed.get(), 1, MakeMessageData(payload));
  queue_.PostDelayed(5, &recorder_, 9, MakeMessageData(payload));
  queue_.Post(&recorder_, 2);
  Message peeked;
  ASSERT_TRUE(queue_.Peek(&peeked));
  EXPECT_EQ(peeked.value<std::shared_ptr<int>>(), payload);

  queue_.Clear(nullptr, 9);
  doomed.reset();
  EXPECT_EQ(payload.use_count(), 1);
  queue_.ProcessMessages(10);
  EXPECT_EQ(recorder_.ids, (Ids{1, 2}));
}

TEST_F(MessageQueueTest, StoppingQueueDrainsAndRefusesAllButDisposals) {
  // The disposed object has a message of its own behind the disposal.
  auto disposed = std::make_unique<Recorder>();
  queue_.PostDelayed(0, disposed.get());
  queue_.Post(&recorder_, 1);
  queue_.Stop();
  queue_.Dispose(std::move(disposed));
  EXPECT_FALSE(queue_.Post(&recorder_, 2));

  EXPECT_FALSE(queue_.ProcessMessages(kForever));
  EXPECT_EQ(recorder_.ids, Ids{1});
  EXPECT_EQ(queue_.GetDelay(), kForever);
}

TEST_F(MessageQueueTest, WaitsInTheServerThatItIsGivenAndMarksUrgentMessages) {
  constexpr int kHourMs = 3'600'000;
  MessageQueue queue;
  queue.set_socketserver(queue_.socketserver());
  const uint32_t elapsed = ElapsedSinceStart();
  Message message;
  EXPECT_FALSE(queue.Get(&message, kHourMs));
  EXPECT_EQ(TimeDiff(ElapsedSinceStart(), elapsed), kHourMs);

  for (const bool time_sensitive : {true, false}) {
    queue.Post(&recorder_, 1, nullptr, time_sensitive);
    ASSERT_TRUE(queue.Get(&message, 0));
    EXPECT_EQ(message.deadline, time_sensitive ? Time() + 150 : 0);
  }
}

TEST_F(MessageQueueTest, TimerKeepsOnlyItsLastStartAndMayDieInItsCallback) {
  const uint32_t start = Time();
  int fired_after = 0;
  std::unique_ptr<Timer> timer;
  timer = std::make_unique<Timer>(&queue_, [&] {
    timer.reset();
    fired_after = TimeDiff(Time(), start);
  });
  timer->Start(10);
  timer->Start(30);

  queue_.ProcessMessages(100);
  EXPECT_EQ(fired_after, 30);
}

}  // namespace
}  // namespace base
