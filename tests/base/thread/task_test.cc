#include "base/thread/task.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "base/thread/task_runner.h"
#include "tests/support/fake_clock.h"

namespace base {
namespace {

struct Runner : TaskRunner {
  void WakeTasks() override { ++wakes; }
  int wakes = 0;
};

// Writes what happens to it into a log: "a:step", "a:timeout", "a:stop(STATE)", "~a".
class LoggedTask : public Task {
 public:
  using Body = std::function<int(Task&)>;

  LoggedTask(Task* parent, std::string name, std::string* log, Body body)
      : Task(parent), name_(std::move(name)), log_(log), body_(std::move(body)) {}
  ~LoggedTask() override { *log_ += "~" + name_ + " "; }

 private:
  int ProcessStart() override {
    *log_ += name_ + ":step ";
    return body_(*this);
  }
  int ProcessResponse() override { return kBlocked; }
  int OnTimeout() override {
    *log_ += name_ + ":timeout ";
    return kDone;
  }
  void Stop() override {
    *log_ += name_ + ":stop(" + GetStateName(GetState()) + ") ";
    Task::Stop();
  }

  const std::string name_;
  std::string* const log_;
  const Body body_;
};

int Block(Task&) { return Task::kBlocked; }

class TaskTest : public testing::Test {
 protected:
  Task* Launch(Task* parent, const char* name, LoggedTask::Body body = Block) {
    return Task::Launch(std::make_unique<LoggedTask>(parent, name, &log_, std::move(body)));
  }
  std::string Run() {
    runner_.RunTasks();
    return std::exchange(log_, "");
  }
  std::string RunAfter(int ms) {
    clock_.Advance(ms);
    runner_.PollTasks();
    return Run();
  }

  test::FakeClock clock_{0xFFFFFFFF - 1500};  // The tick wraps during the time-out tests.
  std::string log_;
  Runner runner_;
};

TEST_F(TaskTest, StepsInStartOrderAndOnlyWhenWoken) {
  Task* const a = Launch(&runner_, "a");
  Task* const b = Launch(&runner_, "b", [&](Task& self) {
    runner_.RunTasks();
    Launch(&self, "c", [](Task&) { return Task::kDone; });
    return Task::kResponse;
  });
  a->Start();
  EXPECT_EQ(Run(), "a:step b:step c:step c:stop(DONE) ~c ");
  EXPECT_EQ(Run(), "");

  runner_.wakes = 0;
  b->Error();
  a->Wake();
  EXPECT_GT(runner_.wakes, 0);
  EXPECT_EQ(Run(), "a:step b:stop(ERROR) ~b ");
}

TEST_F(TaskTest, OnlyAFailedChildFlagsItsParent) {
  const struct {
    LoggedTask::Body body;
    const char* stop;
    bool child_error;
  } cases[] = {
      {[](Task&) { return Task::kDone; }, "DONE", false},
      {[](Task&) { return Task::kError; }, "ERROR", true},
      {[](Task&) { return 7; }, "ERROR", true},
      {[](Task& self) { return self.Error(), Task::kBlocked; }, "ERROR", true},
      {[](Task& self) { return self.Abort(), Task::kError; }, "START", false},
  };
  for (const auto& c : cases) {
    Task* const parent = Launch(&runner_, "p");
    Launch(parent, "c", c.body);
    EXPECT_EQ(Run(), std::string("p:step c:step c:stop(") + c.stop + ") ~c ");
    EXPECT_EQ(parent->child_error(), c.child_error) << c.stop;
    EXPECT_TRUE(parent->AllChildrenDone());
  }
}

TEST_F(TaskTest, StoppingAParentAbortsItsTreeEvenFromInsideAChild) {
  Task* const parent = Launch(&runner_, "p");
  Launch(Launch(parent, "a"), "b");
  LoggedTask never_started(parent, "n", &log_, Block);
  Run();
  Launch(parent, "c", [&](Task&) { return parent->Abort(), Task::kBlocked; });

  EXPECT_EQ(Run(),
            "c:step p:stop(START) a:stop(START) b:stop(START) n:stop(INIT) c:stop(START) "
            "~p ~a ~b ~c ");
}

TEST_F(TaskTest, TimeOutWakesABlockedTaskAfterItsSeconds) {
  Task* const slow = Launch(&runner_, "slow");
  Task* const fast = Launch(&runner_, "fast");
  Task* const spared = Launch(&runner_, "spared");
  slow->set_timeout_seconds(5);
  fast->set_timeout_seconds(2);
  spared->set_timeout_seconds(1);
  spared->SuspendTimeout();
  fast->SignalTimeout.Connect(&runner_, [&] { log_ += "signal "; });
  Run();
  EXPECT_EQ(runner_.GetTimeoutDelay(), 2001);

  fast->Wake();
  EXPECT_EQ(RunAfter(2000), "fast:step ");
  EXPECT_EQ(RunAfter(1), "fast:timeout signal fast:stop(DONE) ~fast ");
  EXPECT_EQ(runner_.GetTimeoutDelay(), 3000);
  EXPECT_EQ(slow->ElapsedTime(), 2001);

  slow->Abort();
  EXPECT_EQ(runner_.GetTimeoutDelay(), kForever);
}

TEST_F(TaskTest, RunnerDeletesItsTasksWhenItGoes) {
  auto runner = std::make_unique<Runner>();
  Launch(Launch(runner.get(), "a"), "b")->set_timeout_seconds(1);
  runner->RunTasks();
  runner.reset();
  EXPECT_EQ(log_, "a:step b:step a:stop(START) b:stop(START) ~a ~b ");
}

}  // namespace
}  // namespace base
