// Two network objects in one process. The first to log in has the peer-to-peer front end.

#include <atomic>
#include <memory>
#include <thread>

#include "tests/lab/soak/busy_desktop.h"
#include "tests/lab/soak/partnered_test.h"

namespace lab {
namespace {

// The journal is declared ahead of the host that is built with it, so it is constructed first and
// destroyed last.
struct Account {
  Account(const Surroundings& surroundings, const std::string& name, int number,
          Journal::Hook hook = nullptr)
      : journal(std::move(hook)),
        host(surroundings, name, "pair" + std::to_string(number), journal) {}

  void LogIn() {
    // Counted before the login, so that the wait below needs a new "online". The staying account
    // logs in twice, and its first entry must not satisfy the second wait.
    const size_t earlier = journal.Count("online");
    EXPECT_TRUE(host.LogIn());
    journal.Await("online", earlier + 1);
  }

  void LogOut() {
    const size_t earlier = journal.Count("closed");
    host->Signout();
    journal.Await("closed", earlier + 1);
  }

  // The body carries the number of pages so far, so a later call on the same account looks for a
  // different text: "hello 0" at first, "hello 1" once one page has come. An old answer can't pass
  // for a new one.
  void ExpectAnswers(const std::string& partner) {
    const size_t pages = journal.Count("page");
    const std::string body = "hello " + std::to_string(pages);
    EXPECT_TRUE(host.Say(partner, body));
    EXPECT_TRUE(host.AskForListing(partner));
    journal.AwaitText("message", body);
    journal.Await("page", pages + 1);
  }

  Journal journal;
  BusyHost host;
};

class TwoObjectsTest : public PartneredTest {
 protected:
  // The one that leaves is destroyed from inside a callback of the one that stays.
  void LetOneLeave(bool first_leaves) {
    // Declared first and so destroyed last, which keeps it in force while both accounts are torn
    // down.
    const Watchdog watchdog;
    // Declared before the stayer, whose hook refers to it: the stayer is destroyed first, so its
    // hook never sees a pointer that is gone.
    std::unique_ptr<Account> leaver;
    Account stayer(surroundings_, "alice", ++number_, [&](std::string_view, const auto& text) {
      if (text == "leave") leaver->host.Destroy();
    });
    // The stayer has already raised the number, so both accounts share it and differ only in their
    // names.
    leaver = std::make_unique<Account>(surroundings_, "carol", number_);
    Account& first = first_leaves ? *leaver : stayer;
    Account& second = first_leaves ? stayer : *leaver;
    first.LogIn();
    second.LogIn();
    second.ExpectAnswers(bob_);
    // The second to log in has no front end, and its offer therefore yields an empty key.
    EXPECT_EQ(second.host.Offer(bob_), "");

    BusyDesktop desktop(first.journal);
    ASSERT_TRUE(desktop.Init(first.host.jid()));
    const std::string offer = first.host.Offer(bob_);
    const std::string tunnel = desktop.Show(bob_).id;
    first.journal.Await("tunnel-ready");
    // The message reaches the stayer's hook, which destroys the leaver's host there. The leaver's
    // journal outlives its host, so "closed" can still be awaited.
    leaver->host.Say(stayer.host.jid(), "leave");
    leaver->journal.Await("closed");
    stayer.ExpectAnswers(bob_);

    if (first_leaves) {
      partner_.Await({"ended", offer});
      partner_.Await({"tunnel-ended", tunnel});
      // The stayer doesn't inherit the front end while it is online. It has to log in anew, after
      // which its offer has a key and is saved.
      stayer.LogOut();
      stayer.LogIn();
      partner_.Await({"saved", stayer.host.Offer(bob_)});
    } else {
      partner_.Await({"saved", offer});
      partner_.Await({"tunnel-whole", tunnel});
    }
  }

  // Each comes and goes at its own pace, so the front end changes hands at any moment.
  void ComeAndGo(const std::string& name, BusyDesktop& desktop, std::mt19937 random) {
    for (int round = 0; round < 10; ++round) {
      Account account(surroundings_, name, ++number_);
      account.LogIn();
      // The results of these calls go unchecked, since the other thread's account may have the
      // front end at this moment.
      account.host.Offer(bob_);
      desktop.Init(account.host.jid());
      desktop.Show(bob_);
      account.host.AskForListing(bob_);
      std::this_thread::sleep_for(Duration(Between(random, 0, 30)));
      if (Between(random, 0, 1)) desktop.UnInit();
      if (Between(random, 0, 1)) account.LogOut();
      account.host.Destroy();
      // Once the host is destroyed, whatever the journal holds as offered must also be there as
      // ended.
      EXPECT_EQ(account.journal.Texts("ended"), account.journal.Texts("offer"));
      EXPECT_EQ(account.journal.Count("failure"), 0u);
    }
  }

  void Race() {
    const Watchdog watchdog;
    Journal journal;
    BusyDesktop desktop(journal);
    const auto start = [&](const char* name) {
      // The seed is drawn in the capture, on the calling thread, so the two new threads never use
      // the shared generator.
      return std::jthread(
          [&, name, seed = random_()] { ComeAndGo(name, desktop, std::mt19937(seed)); });
    };
    // Declared last, so the threads are joined before the desktop and the journal they use are
    // destroyed.
    const std::jthread threads[] = {start("alice"), start("carol")};
  }

  // Atomic because both threads of a race raise it to get numbers of their own.
  std::atomic<int> number_ = 0;
};

TEST_F(TwoObjectsTest, EitherMayLeaveFirst) {
  // Even rounds let the first leave and odd ones the second, so two rounds cover both.
  for (int i = 0; i < ByForm(2, 40) && !HasFailure(); ++i) LetOneLeave(i % 2 == 0);
}

TEST_F(TwoObjectsTest, ComeAndGoSideBySide) {
  Race();
  // One race has run by now, so what the process sets up only once isn't taken for a leak.
  const Resources before = Resources::Now();
  for (int i = ByForm(2, 50); i > 0 && !HasFailure(); --i) Race();
  ExpectResourcesAsBefore("the host", before);
}

}  // namespace
}  // namespace lab
