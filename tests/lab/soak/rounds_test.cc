// Rounds of create, log in, work, log out and destroy, each with its log-out at another moment.

#include <netinet/in.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

#include "tests/lab/soak/busy_desktop.h"
#include "tests/lab/soak/partnered_test.h"

namespace lab {
namespace {

using testing::IsEmpty;
using testing::UnorderedElementsAreArray;

constexpr int kLabs = 8;
constexpr int kMessages = 20;

enum class Work { kLogIn, kChat, kSend, kReceive, kShow, kView, kBeShown, kBeViewed };

struct Moment {
  Work work;
  std::string_view topic;  // Of the journal. Without one, the call of Login.
  int times;               // How often it is sure to come.
  int longest_delay_ms;    // For a host thread that logs out after it.
};

// A path takes a second or two to find, so the long delays fall into that search.
constexpr Moment kMoments[] = {
    {Work::kLogIn, "", 1, 20},
    {Work::kSend, "offer", 1, 2000},
    {Work::kShow, "tunnel-ready", 1, 200},
    {Work::kLogIn, "sent", 6, 10},
    {Work::kReceive, "entry", 4, 50},
    {Work::kBeShown, "tunnel-request", 1, 2000},
    {Work::kLogIn, "received", 6, 10},
    {Work::kSend, "accepted", 1, 2000},
    {Work::kView, "tunnel-window", 1, 20},
    {Work::kChat, "message", kMessages, 5},
    {Work::kReceive, "saved", 1, 20},
    {Work::kView, "tunnel-accepted", 1, 2000},
    {Work::kLogIn, "logged-in", 1, 10},
    {Work::kReceive, "offer", 1, 2000},
    {Work::kBeShown, "tunnel-ready", 1, 200},
    {Work::kLogIn, "roster", 1, 5},
    {Work::kSend, "progress", 1, 50},
    {Work::kBeViewed, "tunnel-info", 1, 200},
    {Work::kChat, "page", 1, 5},
    {Work::kReceive, "started", 1, 2000},
    {Work::kShow, "tunnel-ended", 2, 20},
    {Work::kLogIn, "online", 1, 10},
    {Work::kSend, "ended", 1, 20},
};

enum class Way { kFromCallback, kFromHostThread, kByDestroying };

// What happens just before the log-out.
enum class Prelude { kNone, kDesktopUnInit, kBrokenConnection };

struct Plan {
  Moment moment;
  Way way;
  Prelude prelude = Prelude::kNone;
  int time = 1;  // Which of the topic's entries is the moment.
  std::chrono::microseconds delay{};
  bool logs_in_again = false;
};

Plan MakePlan(const Moment& moment, std::mt19937& random) {
  constexpr Way kWays[] = {Way::kFromHostThread, Way::kByDestroying, Way::kFromCallback,
                           Way::kFromCallback};
  // Races hide close to the moment, so short delays are the likelier.
  const double share = std::pow(std::uniform_real_distribution()(random), 2);
  return {
      .moment = moment,
      .way = kWays[Between(random, 0, moment.topic.empty() ? 1 : 3)],
      .prelude = Between(random, 0, 2) == 0 ? Prelude::kDesktopUnInit : Prelude::kNone,
      .time = Between(random, 1, moment.times),
      .delay = std::chrono::microseconds(std::lround(share * moment.longest_delay_ms * 1000)),
      .logs_in_again = Between(random, 0, 3) == 0,
  };
}

std::ostream& operator<<(std::ostream& out, const Plan& plan) {
  return out << "work " << static_cast<int>(plan.moment.work) << ", way "
             << static_cast<int>(plan.way) << ", prelude " << static_cast<int>(plan.prelude) << ", "
             << plan.delay.count() << " us after '" << plan.moment.topic << "' no. " << plan.time;
}

// Unlike a fault on the cable, this makes the library's very next write fail.
void BreakConnectionsTo(uint16_t port) {
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    const int descriptor = std::stoi(entry.path().filename());
    sockaddr_in remote = {};
    socklen_t size = sizeof remote;
    // Past the C library, where ThreadSanitizer would see a race for the descriptor.
    syscall(SYS_getpeername, descriptor, &remote, &size);
    if (remote.sin_family == AF_INET && ntohs(remote.sin_port) == port)
      shutdown(descriptor, SHUT_RDWR);
  }
}

class Round {
 public:
  Round(const Plan& plan, const Surroundings& surroundings, Peer& partner, int number)
      : plan_(plan),
        xmpp_port_(surroundings.xmpp_port),
        partner_(partner),
        farewell_("farewell " + std::to_string(number)),
        host_(surroundings, "alice", "round" + std::to_string(number), journal_) {}

  void Play() {
    ASSERT_TRUE(host_.LogIn());
    if (plan_.moment.work != Work::kLogIn) StartWork();
    if (!plan_.moment.topic.empty()) journal_.Await(plan_.moment.topic, plan_.time);
    if (plan_.way != Way::kFromCallback) {
      std::this_thread::sleep_for(plan_.delay);
      Leave();
    }
    const bool again = plan_.logs_in_again && plan_.way != Way::kByDestroying;
    if (again) LogInAgain();
    host_.Destroy();

    EXPECT_EQ(journal_.Count("closed"), again ? 2u : 1u);
    EXPECT_THAT(journal_.Texts("damaged"), IsEmpty());
    EXPECT_THAT(journal_.Texts("ended"), UnorderedElementsAreArray(journal_.Texts("offer")));
    if (plan_.prelude == Prelude::kBrokenConnection) return;
    EXPECT_THAT(journal_.Texts("failure"), IsEmpty());
    ExpectPartnerWasTold();
  }

 private:
  void StartWork() {
    journal_.Await("online");
    ASSERT_TRUE(desktop_.Init(host_.jid()));
    const std::string bob = partner_.jid();
    for (int i = 0; i < kMessages; ++i) host_.Say(bob, "chat " + std::to_string(i));
    host_.AskForListing(bob);

    const Work work = plan_.moment.work;
    if (work == Work::kSend) host_.Offer(bob);
    if (work == Work::kReceive) host_.Say(bob, "offer");
    if (work == Work::kShow) own_tunnel_ = desktop_.Show(bob).id;
    if (work == Work::kView) own_tunnel_ = desktop_.View(bob).id;
    if (work == Work::kBeShown) host_.Say(bob, "show");
    if (work == Work::kBeViewed) host_.Say(bob, "view");
  }

  void OnEntry(std::string_view topic) {
    if (plan_.way != Way::kFromCallback || topic != plan_.moment.topic) return;
    if (++times_seen_ == plan_.time) Leave();
  }

  void Leave() {
    if (plan_.prelude == Prelude::kDesktopUnInit) desktop_.UnInit();
    if (plan_.prelude == Prelude::kBrokenConnection) {
      BreakConnectionsTo(xmpp_port_);
      // Either side may be the first to notice.
      std::this_thread::sleep_for(plan_.delay % Duration(3));
    }
    said_farewell_ = host_.Say(partner_.jid(), farewell_);
    if (plan_.way == Way::kByDestroying) return host_.Destroy();
    EXPECT_EQ(host_->Signout(), 0);
  }

  void LogInAgain() {
    journal_.Await("closed");
    const size_t earlier = journal_.Count("online");
    ASSERT_TRUE(host_.LogIn());
    journal_.Await("online", earlier + 1);
    host_.Say(partner_.jid(), "again");
    journal_.AwaitText("message", "again");
  }

  // Nothing that was accepted is lost, and no session is left to time out.
  void ExpectPartnerWasTold() {
    if (said_farewell_) partner_.Await({"message", farewell_});
    for (const std::string& key : journal_.Texts("offer")) partner_.Await({"ended", key});
    for (const std::string& key : journal_.Texts("tunnel-request")) {
      partner_.Await({"tunnel-ended", key});
    }
    if (!own_tunnel_.empty()) partner_.Await({"tunnel-ended", own_tunnel_});
  }

  const Watchdog watchdog_;
  const Plan plan_;
  const uint16_t xmpp_port_;
  Peer& partner_;
  const std::string farewell_;
  std::atomic<int> times_seen_ = 0;
  std::atomic<bool> said_farewell_ = false;
  std::string own_tunnel_;

  Journal journal_{[this](std::string_view topic, auto&) { OnEntry(topic); }};
  BusyDesktop desktop_{journal_};
  BusyHost host_;
};

class RoundsTest : public PartneredTest {
 protected:
  void WarmUp() { Play({{Work::kView, "tunnel-whole"}, Way::kFromHostThread}); }

  void PlayRounds(int first, int count, std::optional<Prelude> prelude = std::nullopt) {
    const Resources before = Resources::Now();
    for (int i = first; i < first + count && !HasFailure(); ++i) {
      Plan plan = MakePlan(kMoments[i % std::size(kMoments)], random_);
      plan.prelude = prelude.value_or(plan.prelude);
      Play(plan);
    }
    ExpectResourcesAsBefore("the host", before);
  }

 private:
  void Play(const Plan& plan) {
    // Where the host ends with more than it began, this shows the round that kept it.
    std::cout << "round " << ++number_ << ": " << plan << "; the host has " << Resources::Now()
              << std::endl;
    Round(plan, surroundings_, partner_, number_).Play();
    ForgetPartnersReports();
  }

  int number_ = 0;
};

TEST_F(RoundsTest, OnBrokenConnectionsLeaveNothingBehind) {
  WarmUp();
  PlayRounds(Between(random_, 0, std::size(kMoments)), ByForm(10, 125), Prelude::kBrokenConnection);
}

// Most of a round is waiting, so several labs share the rounds. The last one has only the relay.
class SharedRoundsTest : public RoundsTest, public testing::WithParamInterface<int> {};

TEST_P(SharedRoundsTest, LeaveNothingBehindOnEitherSide) {
  if (GetParam() == kLabs - 1) ForceRelay();
  const Resources idle = PartnersResources();
  WarmUp();
  // The partner takes a moment to let go of the session.
  Resources before;
  ASSERT_TRUE(
      WaitFor([&] { return (before = PartnersResources()).descriptors <= idle.descriptors; }));
  const int rounds = ByForm(48, 1000) / kLabs;
  PlayRounds(GetParam() * rounds, rounds);
  ExpectResourcesAsBefore("the partner", before, [this] { return PartnersResources(); });
}

INSTANTIATE_TEST_SUITE_P(Lab, SharedRoundsTest, testing::Range(0, kLabs));

}  // namespace
}  // namespace lab
