#include "base/thread/thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <string>
#include <thread>

#include "base/thread/native_thread.h"
#include "base/thread/signal_thread.h"
#include "base/thread/thread_link.h"
#include "base/thread/thread_manager.h"

namespace base {
namespace {

TEST(Thread, BorrowedCurrentThreadStillRunsSentWorkItself) {
  Thread* const own = Thread::Current();
  ASSERT_NE(own, nullptr);
  auto thread = std::make_unique<Thread>();
  thread->Start();
  ThreadManager::SetCurrent(thread.get());
  EXPECT_EQ(Thread::Current(), thread.get());

  const auto ran_on = thread->InvokeOr({}, [] {
    SetThreadName("borrowed");
    return std::this_thread::get_id();
  });
  EXPECT_NE(ran_on, std::this_thread::get_id());
  EXPECT_NE(ran_on, std::thread::id());

  std::thread([&] { thread.reset(); }).join();
  EXPECT_EQ(Thread::Current(), own);
}

TEST(Thread, SenderIsReleasedWhenItsMessageCannotRun) {
  struct Unreachable : MessageHandler {
    void OnMessage(Message&) override { ADD_FAILURE(); }
  };
  Unreachable handler;
  Thread never_started;
  const auto send = [&] {
    return std::async(std::launch::async, [&] { return never_started.Send(&handler, 7); });
  };

  auto cleared = send();
  while (cleared.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) {
    never_started.Clear(&handler, 7);
  }
  EXPECT_FALSE(cleared.get());

  auto stopped = send();
  never_started.Stop();
  EXPECT_FALSE(stopped.get());
}

TEST(Thread, StopServesTheEndingThreadAndARestartWorks) {
  AutoThread caller;
  Thread thread;
  MessageHandler owner;
  int calls = 0;
  for (int round = 1; round <= 2; ++round) {
    thread.Restart();
    thread.Post(&owner, [&] { caller.Invoke([&] { ++calls; }); });
    thread.Start();
    thread.Stop();
    EXPECT_EQ(calls, round);
    EXPECT_FALSE(thread.Invoke([] {}));
  }
}

// Work that a stopping thread can no longer take waits for the handler that it still runs.
TEST(Thread, WorkThatFallsToTheCallerNeverRunsBesideTheEndingLoop) {
  Thread thread;
  MessageHandler owner;
  std::mutex mutex;
  std::condition_variable changed;
  bool in_handler = false, overlapped = false, ran = false;
  thread.Post(&owner, [&] {
    std::unique_lock lock(mutex);
    in_handler = true;
    changed.notify_all();
    // Long enough for a caller that does not wait to show itself.
    constexpr auto kPatience = std::chrono::milliseconds(100);
    changed.wait_for(lock, kPatience, [&] { return ran; });
    in_handler = false;
  });
  thread.Start();
  {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return in_handler; });
  }
  std::thread stopper([&] { thread.Stop(); });
  while (!thread.IsStopping()) std::this_thread::yield();
  thread.InvokeOrRun([&] {
    const std::lock_guard lock(mutex);
    overlapped = in_handler;
    ran = true;
    changed.notify_all();
  });
  stopper.join();
  EXPECT_TRUE(ran);
  EXPECT_FALSE(overlapped);
}

TEST(Thread, ThreadsSendPostAndDestroyHandlersAtEachOther) {
  constexpr int kRounds = 500;
  constexpr int kNeverMs = 3'600'000;
  Thread threads[3];
  int served[3] = {};
  MessageHandler owner;
  std::promise<void> done[3];
  for (int i = 0; i < 3; ++i) {
    threads[i].Post(&owner, [&, i] {
      const int next = (i + 1) % 3;
      for (int round = 0; round < kRounds; ++round) {
        MessageHandler doomed;
        threads[next].PostDelayed(kNeverMs, &doomed, [] { ADD_FAILURE(); });
        threads[i].Post(&doomed, [] { ADD_FAILURE(); });
        threads[next].Post(&owner, [&, next] { ++served[next]; });
        threads[next].Invoke([&] { ++served[next]; });
      }
      done[i].set_value();
    });
  }
  for (Thread& thread : threads) thread.Start();
  for (auto& promise : done) promise.get_future().wait();
  for (Thread& thread : threads) thread.Stop();

  for (const int count : served) EXPECT_EQ(count, 2 * kRounds);
}

TEST(Thread, SubclassMayGoWhileHandlersDieElsewhere) {
  struct Derived : Thread {};
  std::atomic<bool> done = false;
  std::thread other([&] {
    MessageQueue queue;
    while (!done) {
      MessageHandler doomed;
      queue.Post(&doomed);
    }
  });
  const auto payload = std::make_shared<int>();
  for (int round = 0; round < 2000; ++round) {
    Derived thread;
    thread.Post(nullptr, 0, MakeMessageData(payload));
  }
  done = true;
  other.join();
  EXPECT_EQ(payload.use_count(), 1);
}

TEST(Thread, StrangersSendDoesNotBreakIntoAWaitingThread) {
  Thread waiting, worker;
  waiting.Start();
  worker.Start();
  std::string order;
  std::future<bool> stranger;

  waiting.Invoke([&] {
    worker.Invoke([&] {
      stranger = std::async(std::launch::async,
                            [&] { return waiting.Invoke([&] { order += "stranger"; }); });
      // Each call wakes the waiting thread, and gives the stranger a chance to be served.
      for (int i = 0; i < 200; ++i) waiting.Invoke([] {});
    });
    order += "own ";
  });
  EXPECT_TRUE(stranger.get());
  EXPECT_EQ(order, "own stranger");
}

TEST(ThreadLink, CallersOutliveTheThread) {
  ThreadLink link;
  MessageHandler owner;
  std::atomic<bool> done = false;
  std::thread caller([&] {
    while (!done) {
      link.Post(&owner, [] {});
      link.Invoke([] {});
    }
  });
  for (int round = 0; round < 100; ++round) {
    Thread thread;
    thread.Start();
    link.Set(&thread);
    EXPECT_TRUE(link.Invoke([&] {
      EXPECT_TRUE(link.IsCurrent());
      link.Invoke([&] { link.Set(nullptr); });
    }));
    EXPECT_FALSE(link.Invoke([] {}));
  }
  done = true;
  caller.join();
}

class Work : public SignalThread {
 public:
  // `posted` is told once the work has left its message.
  Work(std::string* log, std::shared_future<void> go, std::promise<void>* posted = nullptr)
      : log_(log), go_(std::move(go)), posted_(posted) {}

 private:
  ~Work() override { *log_ += "deleted"; }
  void OnWorkStart() override { *log_ += "start "; }
  // Leaves a message for itself, which it takes unless it has been destroyed meanwhile.
  void DoWork() override {
    worker()->Post(&mail_, [this] { *log_ += "mail "; });
    if (posted_) posted_->set_value();
    go_.wait();
    if (ContinueWork()) {
      EXPECT_FALSE(ContinueWork());
    }
  }
  void OnWorkStop() override { *log_ += "stop "; }
  void OnWorkDone() override { *log_ += "done "; }

  std::string* const log_;
  const std::shared_future<void> go_;
  std::promise<void>* const posted_;
  ::base::MessageHandler mail_;  // Named from outside: this class inherits one privately.
};

TEST(SignalThread, NeverStartedItOutlastsAReleaseButNotADestroy) {
  std::string log;
  SignalThread* const work = new Work(&log, {});
  work->SetPriority(ThreadPriority::kIdle);
  work->Release();
  EXPECT_EQ(log, "");
  work->Destroy();
  EXPECT_EQ(log, "deleted");
}

TEST(SignalThread, DeletesItselfOnceWorkAndOwnerAreDone) {
  using Step = void (SignalThread::*)();
  const struct {
    Step while_running;
    Step in_slot;
    const char* log;
  } cases[] = {
      {&SignalThread::Start, &SignalThread::Release, "start mail done signal deleted"},
      {&SignalThread::Start, &SignalThread::Destroy, "start mail done signal deleted"},
      {&SignalThread::Release, &SignalThread::Destroy, "start mail done signal deleted"},
      {&SignalThread::Destroy, &SignalThread::Destroy, "start stop done deleted"},
  };
  for (const auto& c : cases) {
    AutoThread thread;
    HasSlots receiver;
    std::string log;
    std::promise<void> go, posted;
    SignalThread* const work = new Work(&log, go.get_future(), &posted);
    work->SignalWorkDone.Connect(&receiver, [&](SignalThread* done) {
      log += "signal ";
      (done->*c.in_slot)();
    });
    work->Start();
    posted.get_future().wait();
    (work->*c.while_running)();
    go.set_value();

    Message message;
    ASSERT_TRUE(thread.Get(&message));
    thread.Dispatch(message);
    EXPECT_EQ(log, c.log);
  }
}

}  // namespace
}  // namespace base
