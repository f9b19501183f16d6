/*
 * Drives XmppTask through a logged-in client whose connection and clock are simulated. Stanza text
 * goes in through alice_.Receive, the client offers the parsed stanzas to HandleStanza of its
 * tasks, and a task that queues one reads it back later with NextStanza. What the listeners saw
 * and how they ended gathers in log_, and what went out is fetched with TakeSent, so the tests
 * compare these two records. Tests move time on with RunFor, which makes timeouts and deferred
 * work checkable without waiting.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "tests/support/logged_in_client.h"
#include "xmpp/constants.h"
#include "xmpp/xmpp_task.h"

namespace xmpp {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Takes every stanza of one name, and notes the ids and its own end.
class Listener : public XmppTask {
 public:
  Listener(base::Task* parent, const QName& name, std::vector<std::string>* log)
      : XmppTask(parent, HandlerLevel::kType), name_(name), log_(log) {}
  // The log entry is written on destruction, not when the task stops, so a test sees it only once
  // the task is really gone. The log must therefore outlive the task.
  ~Listener() override { log_->push_back(HasError() ? "failed" : "ended"); }

  using XmppTask::SendStanza;
  using XmppTask::SendStanzaError;

  bool HandleStanza(const XmlElement& stanza) override {
    // False leaves the stanza to other tasks; true, below, claims it, so that the client does not
    // refuse it as unhandled.
    if (stanza.Name() != name_) return false;
    QueueStanza(stanza);
    return true;
  }

 private:
  int ProcessStart() override {
    while (const XmlElement* stanza = NextStanza()) log_->push_back(stanza->Attr(QN_ID));
    // Once the queue is drained the task waits in this same state, so stanzas that arrive later
    // are read by the same loop.
    return kBlocked;
  }

  const QName name_;
  std::vector<std::string>* const log_;
};

class OneShot : public XmppTask {
 public:
  using XmppTask::XmppTask;

 private:
  int ProcessStart() override {
    // The task's own id goes out as the stanza's id, which lets the burst test tell from the
    // output which task sent what.
    SendStanza(MakeIq(STR_GET, JID_EMPTY, task_id()));
    return GetSuccessState();
  }
};

// Sees every stanza, keeps it, and does what it is told with it, for the abuse below.
class Peeker : public XmppTask {
 public:
  Peeker(base::Task* parent, std::function<void(Peeker&)> act)
      : XmppTask(parent, HandlerLevel::kPeek), act_(std::move(act)) {}

  using XmppTask::NextStanza;
  using XmppTask::QueueStanza;

  bool HandleStanza(const XmlElement& stanza) override {
    // Queued before act_ runs, so that the callback can already take the stanza back with
    // NextStanza while it is still being offered.
    QueueStanza(stanza);
    act_(*this);
    // The stanza stays unclaimed whatever act_ did, so a listener can still get it.
    return false;
  }

 private:
  // The queue is not read here: a peeker holds its stanza until its callback takes it or the task
  // goes.
  int ProcessStart() override { return kBlocked; }

  const std::function<void(Peeker&)> act_;
};

class XmppTaskTest : public ::testing::Test {
 protected:
  template <typename T, typename... Args>
  T* Launch(Args&&... args) {
    // Ownership passes to Launch. The pointer returned is for access only and must not be used
    // after the task is destroyed.
    return base::Task::Launch(std::make_unique<T>(alice_.client(), std::forward<Args>(args)...));
  }
  Listener* Listen(const QName& name, base::Task* parent = nullptr) {
    // Without a parent the listener hangs directly below the client; with one it becomes a
    // descendant, as the id test needs.
    return base::Task::Launch(
        std::make_unique<Listener>(parent ? parent : alice_.client(), name, &log_));
  }

  // Declared before alice_ because members are destroyed in reverse: listeners that go down with
  // the client still write their last entry here.
  std::vector<std::string> log_;
  test::Simulation simulation_;
  test::LoggedInClient alice_{&simulation_};
};

TEST_F(XmppTaskTest, DescendantsFindTheClientAndShareItsIds) {
  Listener* child = Listen(QN_MESSAGE);
  // The inner Listen is an argument and so runs first: the presence listener takes id 3 and the
  // outer one id 4, one sequence at every depth.
  Listener* third = Listen(QN_IQ, Listen(QN_PRESENCE, child));
  EXPECT_EQ(third->GetClient(), alice_.client());
  EXPECT_EQ(child->GetTaskId(), "2");
  EXPECT_EQ(third->GetTaskId(), "4");
  EXPECT_EQ(alice_.client()->GetStateName(5), "PRE_XMPP_LOGIN");
  EXPECT_EQ(alice_.client()->GetStateName(6), "START_XMPP_LOGIN");
  EXPECT_EQ(alice_.client()->GetStateName(4), "RESPONSE");
}

TEST_F(XmppTaskTest, TakesStanzasInOrderUntilItStops) {
  Listener* task = Listen(QN_IQ);
  alice_.Receive("<iq id='a' type='get'/><message id='x'/><iq id='b' type='get'/>");
  EXPECT_THAT(log_, ElementsAre("a", "b"));
  // Claimed requests get no automatic answer, and the unclaimed message gets none either.
  EXPECT_THAT(alice_.TakeSent(), IsEmpty());

  const XmlElement request = XmppTask::MakeIq(STR_GET, JID_EMPTY, "b");
  task->SendStanzaError(request, StanzaError::kForbidden, "");
  EXPECT_THAT(alice_.TakeSent(), ElementsAre(HasSubstr("<forbidden ")));

  // The listener is stopped but its object still exists, so the calls below are allowed and must
  // report kBadState rather than send.
  task->Abort();
  EXPECT_EQ(task->GetClient(), nullptr);
  EXPECT_EQ(task->SendStanza(request), XmppResult::kBadState);
  EXPECT_EQ(task->SendStanzaError(request, StanzaError::kGone, ""), XmppResult::kBadState);
  // With the listener stopped no task claims this request, so the client answers it with an error
  // itself.
  alice_.Receive("<iq id='c' type='get'/>");
  EXPECT_THAT(alice_.TakeSent(), ElementsAre(HasSubstr("feature-not-implemented")));
}

TEST_F(XmppTaskTest, StanzasThatArriveWithTheEndOfTheStreamAreNotLost) {
  Listen(QN_MESSAGE);
  base::HasSlots slots;
  alice_.client()->SignalStateChange.Connect(&slots, [&](auto) { log_.emplace_back("closed"); });
  // The stanza and the end of the stream come in one read. The expected order is the stanza first,
  // then the state change, then the end of the task.
  alice_.Receive("<message id='last words'/></stream:stream>");
  EXPECT_THAT(log_, ElementsAre("last words", "closed", "ended"));
  EXPECT_EQ(alice_.pump().SendStanza(XmlElement(QN_PRESENCE)), XmppResult::kBadState);
}

// Queued stanzas are not copies, so that a flood costs less; yet one that a task lets go, or that
// goes with a task, is still whole for those that are asked after it.
TEST_F(XmppTaskTest, AStanzaOutlastsEveryTaskThatLetsItGoWhileItIsOffered) {
  const std::string body(100, 'b');
  Peeker* destroyed = Launch<Peeker>([](Peeker&) {});
  Launch<Peeker>([&](Peeker&) {
    destroyed->Abort();
    // Running the tasks here, in the middle of the offer, gives the aborted peeker the chance to
    // be destroyed before the remaining tasks are asked.
    alice_.client()->GetRunner()->RunTasks();
  });
  Launch<Peeker>([](Peeker& self) { self.Abort(); });
  // And one that keeps a copy besides, which is not the stanza on offer.
  Launch<Peeker>([&](Peeker& self) {
    const XmlElement* stanza = self.NextStanza();
    ASSERT_TRUE(stanza);
    self.QueueStanza(*stanza);
    // The first stanza must remain readable after something else is queued; it is read here before
    // NextStanza is called again.
    EXPECT_EQ(stanza->TextNamed(QN_BODY), body);
    EXPECT_EQ(self.NextStanza()->TextNamed(QN_BODY), body);
    EXPECT_FALSE(self.NextStanza());
  });
  Listen(QN_MESSAGE);
  alice_.Receive("<message id='whole'><body>" + body + "</body></message>");
  EXPECT_THAT(log_, ElementsAre("whole"));
}

TEST_F(XmppTaskTest, DisconnectedSignalFailsEveryTask) {
  Listen(QN_MESSAGE);
  Listen(QN_IQ);
  alice_.client()->SignalDisconnected();
  // The signal's effect is deferred, so the tasks are run once without moving the clock.
  simulation_.RunFor(0);
  EXPECT_THAT(log_, ElementsAre("failed", "failed"));
}

TEST_F(XmppTaskTest, TimeOutsFireOnAnIdleConnection) {
  Listen(QN_MESSAGE)->set_timeout_seconds(60);
  Listen(QN_IQ)->set_timeout_seconds(5);
  // The times are milliseconds: 4,990 stops just short of the 5 second timeout, 20 more pass it at
  // 5,010, and 55,000 more reach 60,010, past the 60 second one.
  simulation_.RunFor(4'990);
  EXPECT_THAT(log_, IsEmpty());
  simulation_.RunFor(20);
  EXPECT_EQ(log_.size(), 1u);
  simulation_.RunFor(55'000);
  EXPECT_EQ(log_.size(), 2u);
  // No timer may be left behind once both tasks are gone.
  EXPECT_EQ(simulation_.thread()->GetDelay(), base::kForever);
}

TEST_F(XmppTaskTest, ABurstStartedBeforeALogOutGoesOutFirstAndInOrder) {
  constexpr size_t kTasks = 100'000;
  for (size_t i = 0; i < kTasks; ++i) {
    base::Task::Launch(std::make_unique<OneShot>(alice_.client(), HandlerLevel::kSingle));
  }
  alice_.pump().Disconnect();
  const std::vector<std::string> sent = alice_.TakeSent();
  ASSERT_EQ(sent.size(), kTasks + 1);
  for (size_t i = 0; i < kTasks; ++i) {
    // Ids begin at 2, so the first task's stanza carries 2 and the last 100,001. ASSERT stops at
    // the first mismatch instead of reporting a hundred thousand.
    ASSERT_EQ(sent[i], "<iq type=\"get\" id=\"" + std::to_string(i + 2) + "\"/>");
  }
  EXPECT_EQ(sent.back(), "</stream:stream>");
}

TEST_F(XmppTaskTest, AnswersAreMatchedOnlyFromTheirSender) {
  // An empty expected address means the user's own server: no sender, the bare domain and the
  // user's bare address all match, with the domain's case ignored. A full address is expected
  // exactly, and then not even the server may answer for it.
  const struct {
    const char* expected;
    const char* stanza;
    bool matches;
  } kCases[] = {
      {"", "iq id='7'", true},
      {"", "iq id='7' from='example.org'", true},
      {"", "iq id='7' from='alice@EXAMPLE.org'", true},
      {"", "iq id='7' from='alice@example.org/home'", false},
      {"", "iq id='7' from='bob@example.org'", false},
      {"", "iq id='7' from='alice@example.com'", false},
      {"", "iq id='7' from='mallory@not_a_domain'", false},
      {"", "iq id='8'", false},
      {"", "message id='7'", false},
      {"bob@example.org/a", "iq id='7' from='bob@example.org/a'", true},
      {"bob@example.org/a", "iq id='7' from='bob@example.org/b'", false},
      {"bob@example.org/a", "iq id='7' from='example.org'", false},
      {"bob@example.org/a", "iq id='7'", false},
  };
  Listener* task = Listen(QN_IQ);
  for (const auto& c : kCases) {
    const auto stanza =
        XmlElement::ForStr("<" + std::string(c.stanza) + " xmlns='jabber:client'/>");
    EXPECT_EQ(task->MatchResponseIq(*stanza, Jid(c.expected), "7"), c.matches)
        << c.stanza << " for " << c.expected;
  }
}

TEST_F(XmppTaskTest, BuildsAndRecognisesRequests) {
  const auto request = XmlElement::ForStr(
      "<iq xmlns='jabber:client' type='set' from='b@h' id='9'><x/>"
      "<query xmlns='jabber:iq:roster'/></iq>");
  // The query is found although another child comes before it.
  EXPECT_TRUE(XmppTask::MatchRequestIq(*request, STR_SET, QN_ROSTER_QUERY));
  EXPECT_FALSE(XmppTask::MatchRequestIq(*request, STR_GET, QN_ROSTER_QUERY));
  EXPECT_FALSE(XmppTask::MatchRequestIq(*request, STR_SET, QN_PRIVACY_QUERY));

  XmppPump& pump = alice_.pump();
  pump.SendStanza(XmppTask::MakeIq(STR_GET, Jid("b@h/r"), "5"));
  // Empty arguments leave their attributes out, whereas a result always carries an id, as the last
  // line shows with id="".
  pump.SendStanza(XmppTask::MakeIq("", JID_EMPTY, ""));
  pump.SendStanza(XmppTask::MakeIqResult(*request));
  pump.SendStanza(XmppTask::MakeIqResult(XmlElement(QN_IQ)));
  EXPECT_THAT(alice_.TakeSent(), ElementsAre(R"(<iq type="get" to="b@h/r" id="5"/>)", "<iq/>",
                                             R"(<iq type="result" to="b@h" id="9"/>)",
                                             R"(<iq type="result" id=""/>)"));
}

TEST_F(XmppTaskTest, AnUnclaimedRequestIsRefusedToItsSender) {
  test::LoggedInClient bob(&simulation_, "bob@example.org/work");
  alice_.LinkWith(&bob, 10);
  Listen(QN_IQ);
  alice_.client()->SendStanza(XmppTask::MakeIq(STR_GET, bob.jid(), "ask"));
  simulation_.RunFor(20);
  // Bob runs no task, so his client refuses the request. The refusal keeps the request's id, and
  // that is what Alice's listener logs.
  EXPECT_THAT(log_, ElementsAre("ask"));
  EXPECT_THAT(bob.TakeSent(),
              ElementsAre(HasSubstr(R"(type="error" to="alice@example.org/home")")));
}

}  // namespace
}  // namespace xmpp
