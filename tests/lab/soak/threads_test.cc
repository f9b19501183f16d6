// Eight host threads, and the library's own callbacks, call every interface at once.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "tests/lab/soak/busy_desktop.h"
#include "tests/lab/soak/partnered_test.h"

namespace lab {
namespace {

constexpr int kThreads = 8;
constexpr int kInCallback = kThreads;  // In place of a thread's number.
constexpr size_t kLogOutsPerRound = 10;
// No stanza that is sent there reaches anyone.
constexpr char kNobody[] = "carol@lab.example/away";

// A receiver of every kind. It is freed as soon as it has been detached, so that a sanitizer sees
// a call that comes too late.
struct Bystander final : IJMsgObserver,
                         ISessionObjObserver,
                         IJFileTransferObserver,
                         IJMediaObserver,
                         IQueryInfoSink {
  void OnNotify(int, int, void*) override { Pass(); }
  void OnSessionEvent(int, void*, int32_t*) override { Pass(); }
  int OnFileState(const CJSessionId&, int, int, const char*) override { return Pass(); }
  int OnFileProgress(const CJSessionId&, uint32_t, uint32_t, const std::string&,
                     uint32_t) override {
    return Pass();
  }
  int OnFileDone(const CJSessionId&, std::string, int, int) override { return Pass(); }
  int OnFileStart(const CJSessionId&, std::string, int, int) override { return Pass(); }
  int OnNextFile(const CJSessionId&, const std::string&) override { return Pass(); }
  int OnEvent(int, const CJSessionId*, int, void*) override { return Pass(); }
  int OnNotify(int, void*, void*) override { return Pass(); }
  int OnQueryInfo(const char*, const char*, int, void*) override { return Pass(); }

  int Pass() { return ++calls; }

  std::atomic<int> calls = 0;
};

// What the threads work on.
struct Target {
  BusyHost& host;
  BusyDesktop& desktop;
  const std::string bob;
};

void UseNetwork(Target& target) {
  BusyHost& host = target.host;
  std::string jid;
  host->GetJid(jid);
  host->GetState();
  host->Start();
  host->SetAttribute("app_type", "soak");
  host.ApplySettings();
}

void UseCommands(Target& target) {
  target.host->ExecuteCommand(JCommand::kSetStatus, 0, nullptr, 0);
  target.host->ExecuteCommand(JCommand::kVCard, 0, nullptr, 0);
  target.host->PostCommand(JCommand::kRoster, 0, nullptr, 0);
}

void UseObservers(Target& target) {
  BusyHost& host = target.host;
  const auto bystander = std::make_unique<Bystander>();
  host->GetMsgNotifier()->Attach(bystander.get());
  host->GetSessionObjServer()->AttachObserver(bystander.get());
  host.media()->AttachEvent(bystander.get());
  host.files()->AttachObserver(bystander.get());
  host.files()->DetachObserver(bystander.get());
  host.media()->DetachEvent(bystander.get());
  host->GetSessionObjServer()->DetachObserver(bystander.get());
  host->GetMsgNotifier()->Detach(bystander.get());
}

void UseQueries(Target& target) {
  const auto bystander = std::make_unique<Bystander>();
  IQueryInfo* const channel = CreateQueryInfo(bystander.get());
  channel->Probe(target.bob.c_str(), "probe");
  channel->ReportEvent(target.bob.c_str(), "type", "text");
  target.host.AskForListing(target.bob);
  DestroyQueryInfo(channel);
}

void UseMedia(Target& target) {
  IJMediaManage* const media = target.host.media();
  const CJSessionId key("1", target.bob);
  media->Open();
  media->Request(nullptr, SSessionBase::kMediaDevice0, nullptr, nullptr);
  media->Cancel(&key, SSessionBase::kMediaDevice0, 0, "reason", "text");
  media->GetStatus();
  media->Close();
}

void CancelOffers(Target& target) {
  BusyHost& host = target.host;
  const CJSessionId key(host.Offer(target.bob), host.jid());
  host.files()->Cancel(&key, 0, "reason", nullptr);

  CSessionOperator request;
  request.m_jsessionId = {host.Offer(kNobody), host.jid()};
  request.m_sessionType = SSessionBase::kFileTransfer;
  request.m_action = JSessionAction::kAbort;
  host->GetSession()->Request(&request);
}

void CancelTunnels(Target& target) {
  IVNCServerMgr* const server = target.desktop.server();
  IVNCViewerMgr* const viewer = target.desktop.viewer();
  const VNCSessionKey shown = target.desktop.Show(kNobody);
  const VNCSessionKey viewed = target.desktop.View(kNobody);
  server->SendInfo(shown, "info");
  server->ServerOperation4(shown, 0);
  server->Cancel(shown, 0, "reason", nullptr, VNCCancelMode::kTerminate);
  viewer->Cancel(viewed, 0, "reason", nullptr, VNCCancelMode::kReject);
}

void StartSessions(Target& target) {
  target.desktop.Init(target.host.jid());
  target.host.Offer(target.bob);
  target.desktop.View(target.bob);
  target.host.Say(target.bob, "offer");
  target.host.Say(target.bob, "view");
}

using Call = void (*)(Target&);

// None of these disturbs the traffic.
constexpr Call kCalls[] = {UseNetwork, UseCommands,  UseObservers, UseQueries,
                           UseMedia,   CancelOffers, CancelTunnels};

constexpr Call kUpsets[] = {
    StartSessions,
    [](Target& target) { target.desktop.UnInit(); },
    [](Target& target) { target.host->Signout(); },
};

template <size_t kCount>
void CallAny(const Call (&calls)[kCount], Target& target, std::mt19937& random) {
  calls[Between(random, 0, kCount - 1)](target);
}

class ThreadsTest : public PartneredTest {
 protected:
  using Step = std::function<void(std::mt19937& random, int thread)>;

  void SetUp() override {
    host_.LogIn();
    journal_.Await("online");
    ASSERT_TRUE(desktop_.Init(host_.jid()));
  }

  // Repeats `step` on each thread, and now and then inside a callback, until `traffic` returns.
  void Strain(const Step& step, const std::function<void()>& traffic) {
    watchdog_.emplace();
    step_ = step;
    straining_ = true;
    std::vector<std::jthread> threads;
    for (int thread = 0; thread < kThreads; ++thread) {
      threads.emplace_back([&, thread, seed = random_()](const std::stop_token& stop) {
        for (std::mt19937 random(seed); !stop.stop_requested(); ++steps_) step(random, thread);
      });
    }
    EXPECT_NO_THROW(traffic());
    {
      const std::lock_guard lock(resting_mutex_);
      straining_ = false;
    }
    rested_.notify_all();
    threads.clear();
    // Behind any callback that is still in its step.
    host_.ApplySettings();
    second_host_.ApplySettings();
    watchdog_.reset();
  }

  // Until `length` has passed, or the strain is over.
  template <typename Length>
  void Rest(Length length) {
    std::unique_lock lock(resting_mutex_);
    rested_.wait_for(lock, length, [this] { return !straining_; });
  }

  void StepInCallback(std::string_view topic) {
    thread_local bool in_step = false;
    if (topic == "tunnel-whole" || !straining_ || in_step || ++callbacks_ % 47 != 0) return;
    in_step = true;
    std::mt19937 random(callback_seed_++);
    step_(random, kInCallback);
    in_step = false;
  }

  static void Upset(Target& target, std::mt19937& random) {
    target.host.LogIn(Between(random, 0, 1) ? JLoginFlag::kPlain : JLoginFlag::kQuickOnline);
    CallAny(kCalls, target, random);
    // Rarer during a log-in, so that most of them succeed on a slow machine too.
    const int odds = target.host->GetState() == JState::kOnline ? 50 : 500;
    if (Between(random, 1, odds) == 1) CallAny(kUpsets, target, random);
  }

  // Afterwards every transfer has ended, and the host works as ever.
  void UpsetAll(std::vector<Target> targets) {
    const auto step = [&](std::mt19937& random, int thread) {
      const auto start = std::chrono::steady_clock::now();
      Upset(targets[random() % targets.size()], random);
      if (thread == kInCallback) return;
      // A step mostly waits for the network object's thread, where the log-ins and log-outs that
      // the rounds count queue behind the threads' calls. Resting as long as it took, a thread
      // asks for at most half of the time there, however slow the machine.
      Rest(std::chrono::steady_clock::now() - start + Duration(Between(random, 0, 10)));
    };
    // Log-outs come at random among the steps, as fast as the machine takes them: the patience,
    // and the watchdog's, count from the last.
    const auto await_log_outs = [&] {
      const size_t closed = journal_.Count("closed");
      for (size_t count = closed + 1; count <= closed + kLogOutsPerRound; ++count) {
        journal_.Await("closed", count);
        watchdog_->Rearm();
      }
    };
    for (int i = ByForm(2, 40); i > 0 && !HasFailure(); --i) Strain(step, await_log_outs);

    for (Target& target : targets) {
      target.host->Signout();
      ASSERT_TRUE(WaitFor([&] { return target.host->GetState() == JState::kClosed; }));
    }
    EXPECT_EQ(journal_.Count("ended"), journal_.Count("offer"));
    const size_t earlier = journal_.Count("online");
    ASSERT_TRUE(host_.LogIn());
    journal_.Await("online", earlier + 1);
    journal_.AwaitText("complete", host_.Offer(bob_));
  }

  void TearDown() override {
    std::cout << steps_ << " steps, " << journal_.Count("online") << " log-ins" << std::endl;
    host_.Destroy();
    second_host_.Destroy();
    EXPECT_THAT(journal_.Texts("damaged"), testing::IsEmpty());
    EXPECT_THAT(journal_.Texts("failure"), testing::IsEmpty());
    PartneredTest::TearDown();
  }

  // Files and tunnels, each in both directions, all of them whole, and over on both sides before
  // the next round: a viewer watches one screen of each peer, so the partner's next view of this
  // host is refused while his last one is still open at his end.
  void RunTraffic() {
    const size_t saved = journal_.Count("saved");
    const size_t whole = journal_.Count("tunnel-whole");
    const size_t requests = journal_.Count("tunnel-request");
    const std::string offer = host_.Offer(bob_);
    const VNCSessionKey tunnel = desktop_.View(bob_);
    host_.Say(bob_, "offer");
    host_.Say(bob_, "view");
    WaitFor([&] {
      desktop_.viewer()->ViewerOperation4(tunnel);
      return journal_.Count("tunnel-whole") >= whole + 2;
    });
    journal_.Await("tunnel-whole", whole + 2);
    // Nobody else asks to see this screen.
    journal_.Await("tunnel-request", requests + 1);
    const std::string partners = journal_.Texts("tunnel-request").at(requests);
    journal_.Await("saved", saved + 1);
    journal_.AwaitText("complete", offer);
    partner_.Await({"saved", offer});
    for (const std::string& key : {tunnel.id, partners}) {
      partner_.Await({"tunnel-whole", key});
      // Each side's two managers both tell of the end.
      journal_.AwaitText("tunnel-ended", key, 2);
      partner_.Await({"tunnel-ended", key});
      partner_.Await({"tunnel-ended", key});
    }
  }

  std::optional<Watchdog> watchdog_;  // While the threads strain.
  Step step_;
  std::atomic<bool> straining_ = false;
  std::mutex resting_mutex_;
  std::condition_variable rested_;
  std::atomic<int> steps_ = 0;
  std::atomic<unsigned> callbacks_ = 0;
  std::atomic<unsigned> callback_seed_ = random_();

  Journal journal_{[this](std::string_view topic, auto&) { StepInCallback(topic); }};
  BusyDesktop desktop_{journal_};
  BusyHost host_{surroundings_, "alice", "threads", journal_};
  BusyHost second_host_{surroundings_, "carol", "threads", journal_};
  Target target_{host_, desktop_, bob_};
};

TEST_F(ThreadsTest, LoseNothingOfTheTraffic) {
  std::vector<std::vector<std::string>> said(kThreads + 1);
  const auto step = [&](std::mt19937& random, int thread) {
    const auto start = std::chrono::steady_clock::now();
    const std::string body = std::to_string(thread) + " " + std::to_string(said[thread].size());
    EXPECT_TRUE(host_.Say(bob_, said[thread].emplace_back(body)));
    CallAny(kCalls, target_, random);
    if (thread == kInCallback) return;
    // The calls queue on the host's threads, where the tunnels' bytes for the partner queue behind
    // them: resting as long as they took, as the log-out threads do, leaves the traffic its share
    // however slow the machine. The answer keeps the threads from asking more than the server can
    // carry.
    Rest(std::chrono::steady_clock::now() - start);
    journal_.AwaitText("message", body);
  };
  Strain(step, [&] { RunTraffic(); });
  const Resources before = PartnersResources();
  for (int i = ByForm(1, 20); i > 0 && !HasFailure(); --i) Strain(step, [&] { RunTraffic(); });

  host_.Say(bob_, "last");
  journal_.AwaitText("message", "last");
  std::vector<std::vector<std::string>> heard(kThreads + 1);
  for (const std::string& body : journal_.Texts("message")) {
    if (std::isdigit(body[0])) heard.at(body[0] - '0').push_back(body);
  }
  EXPECT_EQ(heard, said);
  ExpectResourcesAsBefore("the partner", before, [this] { return PartnersResources(); });
}

TEST_F(ThreadsTest, MayLogOutAndInAtAnyTime) { UpsetAll({target_}); }

// The callbacks of each then also wait for the other's thread.
TEST_F(ThreadsTest, MayDoSoWithTwoObjects) { UpsetAll({target_, {second_host_, desktop_, bob_}}); }

}  // namespace
}  // namespace lab
