// The probe runs on real threads and real sockets, here on the loopback address.

#include "p2p/base/relay_probe.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <chrono>

#include "base/net/async_socket.h"
#include "base/net/physical_socket_server.h"
#include "base/thread/clock.h"
#include "tests/support/fake_clock.h"

namespace p2p {
namespace {

using testing::Contains;
using testing::ElementsAre;
using testing::IsEmpty;
using State = CWQSocketPingObject::State;

class RelayProbeTest : public testing::Test, public IWQSocketPingThreadCallback {
 protected:
  RelayProbeTest() {
    for (const auto& socket : {listener_.get(), closed_.get()})
      socket->Bind({base::kLoopbackIP, 0});
    listener_->Listen(5);
    coordinator_.SetCallback(this);
  }

  void OnStarted(CWQSocketPingThread* thread, int) override {
    Note("started");
    while (hold_probes_ && thread != &coordinator_ && thread->IsRunning()) {
      clock_.Advance(1000);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  void OnLog(int level, const char* text) override { Note(std::to_string(level) + ' ' + text); }
  void OnEnded(CWQSocketPingThread* thread, const char* text) override {
    const std::string outcome = !thread                   ? "reached "
                                : thread == &coordinator_ ? "done "
                                                          : "failed ";
    Note(outcome + (text ? text : "-"));
  }

  void Note(std::string event) {
    const std::lock_guard lock(mutex_);
    events_.push_back(std::move(event));
    noted_.notify_all();
  }
  bool Await(const std::string& prefix) {
    std::unique_lock lock(mutex_);
    return noted_.wait_for(lock, std::chrono::seconds(60), [&] {
      return std::any_of(events_.begin(), events_.end(),
                         [&](const std::string& event) { return event.starts_with(prefix); });
    });
  }

  static std::string TextFor(const base::AsyncSocket& socket, const std::string& key = "tcp") {
    return "relay.ip=127.0.0.1,relay." + key + "_port=" + socket.GetLocalAddress().PortAsString();
  }

  // Takes the probe's connection as a proxy would, and never answers it.
  std::unique_ptr<base::AsyncSocket> Stall(CWQSocketPingThread& probe) {
    probe.SetCallback(this);
    probe.Start(true, {base::ProxyType::kSocks5, listener_->GetLocalAddress()});
    return listener_->Accept(nullptr);
  }

  // No time-out passes unless the test says so, however slow the machine.
  test::FakeClock clock_;
  base::PhysicalSocketServer sockets_;
  std::unique_ptr<base::AsyncSocket> listener_ = sockets_.CreateSocket(base::SocketType::kStream);
  std::unique_ptr<base::AsyncSocket> closed_ = sockets_.CreateSocket(base::SocketType::kStream);
  std::mutex mutex_;
  std::condition_variable noted_;
  std::vector<std::string> events_;
  bool hold_probes_ = false;  // They hang, while time passes, until they are asked to end.
  CWQSocketPing coordinator_;
};

TEST_F(RelayProbeTest, FindsTheServerThatAnswers) {
  const std::string good = TextFor(*listener_, "ssltcp");
  coordinator_.SetTexts({"", "relay.ip=127.0.0.1", TextFor(*closed_), good + ",password=secret"});
  coordinator_.Start(false, {});
  ASSERT_TRUE(Await("done"));
  EXPECT_EQ(coordinator_.best_index(), 3);
  EXPECT_THAT(events_, testing::IsSupersetOf<std::string>(
                           {"reached " + good + ",password=secret", "10 " + good, "failed ",
                            "failed relay.ip=127.0.0.1", "failed " + TextFor(*closed_), "done -"}));

  char greeting[1024];
  EXPECT_EQ(listener_->Accept(nullptr)->Recv(greeting, sizeof(greeting)), 512);
}

TEST_F(RelayProbeTest, PicksTheQuickestOfSeveral) {
  const std::vector<std::string> texts = {"relay.ip=127.0.0.1,relay.tcp_port=1",
                                          "relay.ip=127.0.0.1,relay.tcp_port=2"};
  coordinator_.SetTexts(texts);
  coordinator_.Start(true, {base::ProxyType::kHttps, listener_->GetLocalAddress()});

  // As the proxy, the test decides when each connect completes.
  std::unique_ptr<base::AsyncSocket> tunnels[2];
  for (size_t i = 0; i < texts.size(); ++i) {
    std::unique_ptr<base::AsyncSocket> tunnel = listener_->Accept(nullptr);
    char request[1024] = {};
    while (tunnel->Recv(request, sizeof(request) - 1) < 0) {
      ASSERT_TRUE(tunnel->IsBlocking());
      sockets_.Wait(1, /*process_io=*/false);
    }
    tunnels[std::string_view(request).starts_with("CONNECT 127.0.0.1:2 ")] = std::move(tunnel);
  }
  for (const int index : {1, 0}) {
    clock_.Advance(20);
    constexpr std::string_view kGranted = "HTTP/1.0 200 OK\r\n\r\n";
    tunnels[index]->Send(kGranted.data(), kGranted.size());
    ASSERT_TRUE(Await(index == 1 ? "reached " + texts[1] : "done"));
  }
  EXPECT_EQ(coordinator_.best_index(), 1);
}

TEST_F(RelayProbeTest, GuessesWhenNoServerAnswers) {
  coordinator_.SetTexts({TextFor(*closed_)});
  coordinator_.Start(false, {});
  ASSERT_TRUE(Await("done"));
  EXPECT_EQ(coordinator_.best_index(), CWQSocketPing::kNoIndex);
  EXPECT_EQ(events_.back(), "done " + TextFor(*closed_));
}

TEST_F(RelayProbeTest, GivesUpAfterThreeSeconds) {
  CWQSocketPingObject probe(TextFor(*closed_));
  const auto stalled = Stall(probe);
  EXPECT_EQ(probe.state(), State::kRunning);
  clock_.Advance(3001);
  ASSERT_TRUE(Await("failed"));
  EXPECT_EQ(probe.state(), State::kFailed);
}

TEST_F(RelayProbeTest, TheCoordinatorOutwaitsNoProbeForEver) {
  hold_probes_ = true;
  const uint32_t start = base::Time();
  coordinator_.SetTexts({TextFor(*listener_)});
  coordinator_.Start(false, {});
  ASSERT_TRUE(Await("done"));
  EXPECT_GT(base::TimeDiff(base::Time(), start), 30'000);
  EXPECT_EQ(coordinator_.best_index(), CWQSocketPing::kNoIndex);
}

TEST_F(RelayProbeTest, StopEndsEveryThreadInGoodOrderEvenWhenSuspended) {
  coordinator_.SetTexts({TextFor(*closed_)});
  const auto stalled = Stall(coordinator_);
  coordinator_.Suspend();
  EXPECT_TRUE(coordinator_.IsRunning());
  coordinator_.Stop();
  EXPECT_FALSE(coordinator_.IsRunning());
  EXPECT_THAT(events_, Contains("failed " + TextFor(*closed_)));
  EXPECT_EQ(events_.back(), "done " + TextFor(*closed_));
}

TEST_F(RelayProbeTest, ACreatedThreadWaitsForResume) {
  CWQSocketPingObject probe("");
  probe.SetCallback(this);
  probe.Create();
  EXPECT_FALSE(probe.IsRunning());
  EXPECT_THAT(events_, IsEmpty());
  probe.Resume();
  ASSERT_TRUE(Await("failed"));
  EXPECT_THAT(events_, ElementsAre("started", "failed "));
}

}  // namespace
}  // namespace p2p
