// The session state machine against a scripted peer.

#include "session/session.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/net/name_lookup.h"
#include "p2p/base/candidate_xml.h"
#include "p2p/base/statistics.h"
#include "session/session_message.h"
#include "tests/support/session_peer.h"
#include "tests/support/stream_splitter.h"

namespace p2p {
namespace {

using test::ReplaceAll;
using testing::AllOf;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

constexpr char kAlice[] = "alice@example.org/home";
constexpr char kBob[] = "bob@example.org/work";
constexpr char kMallory[] = "mallory@example.org/x";
constexpr char kType[] = "urn:test";
constexpr char kDescription[] = "<description xmlns='urn:test'/>";
constexpr char kTransport[] = "<transport xmlns='$P2P' carrier='edu' p2pversion='1'/>";
constexpr char kCandidate[] =
    "<candidate name='tcp' address='10.0.0.9' port='5000' preference='1' username='abcd' "
    "protocol='udp' generation='0'/>";

// A transport-info payload with the candidate at `address`, a name or a dotted address.
std::string CandidateAt(const std::string& address) {
  return "<transport xmlns='$P2P'>" + ReplaceAll(kCandidate, "10.0.0.9", address) + "</transport>";
}

// The system's answer for names, slow as it can be: a look-up on the test's own thread holds it for
// ten seconds of simulated time and fails; one elsewhere waits until the test lets it answer.
class SlowNames {
 public:
  // The state is static because the hook is a plain function, so there can be one such object at a
  // time. All of it is set before the hook goes in, since another thread may call the hook right
  // after that.
  explicit SlowNames(test::Simulation* simulation) {
    simulation_ = simulation;
    test_thread_ = std::this_thread::get_id();
    answering_ = false;
    previous_ = base::SocketAddress::SetNameLookUp(&LookUp);
  }
  ~SlowNames() {
    // Look-ups that still wait must be let go first; otherwise their threads would stay blocked on
    // the condition after the test.
    Answer();
    base::SocketAddress::SetNameLookUp(previous_);
  }
  // Lets every look-up answer, and waits until the answers are on their way.
  static void Answer() {
    {
      // The lock is confined to this block, so the threads that are woken do not run straight into
      // it.
      const std::lock_guard lock(mutex_);
      answering_ = true;
    }
    answer_.notify_all();
    base::NameLookup::Flush();
  }

 private:
  static uint32_t LookUp(const std::string& name) {
    // Moving the clock is how a look-up on the wrong thread gives itself away: a test that
    // compares the time before and after sees ten seconds.
    if (std::this_thread::get_id() == test_thread_) {
      simulation_->clock().Advance(10'000);
      return 0;
    }
    std::unique_lock lock(mutex_);
    answer_.wait(lock, [] { return answering_; });
    // One name has an address that a peer may give, one leads to loopback, and any other fails
    // with 0.
    if (name == "peer.example") return test::IP("192.0.2.7");
    return name == "local.example" ? base::kLoopbackIP : 0;
  }

  static inline test::Simulation* simulation_ = nullptr;
  static inline std::thread::id test_thread_;
  static inline std::mutex mutex_;
  static inline std::condition_variable answer_;
  static inline bool answering_ = false;
  base::SocketAddress::NameLookUp previous_ = nullptr;
};

// Fills in the two namespaces, which lets the stanzas in the tests stay short and shows that the
// code and the tests use the same constants.
std::string Expand(std::string text) {
  return ReplaceAll(ReplaceAll(std::move(text), "$P2P", NS_P2P), "$SESSION", NS_SESSION);
}

// Matching from the end of the session namespace makes sure that the type belongs to the session
// element and not to the iq around it.
auto IsMessage(const std::string& type) { return HasSubstr("/session\" type=\"" + type + '"'); }
// The id "b" is the one that Receive gives to its requests.
auto IsAck() { return R"(<iq to="bob@example.org/work" id="b" type="result"/>)"; }
// The colon before the condition allows any namespace prefix, and the text must fill its element
// completely, so a longer message does not pass.
auto IsRefusal(const std::string& condition, const std::string& text) {
  return AllOf(HasSubstr(R"(id="b" type="error")"), HasSubstr(R"(<error type="modify">)"),
               HasSubstr(":" + condition + " "), HasSubstr(">" + Expand(text) + "<"));
}

// Alice is the side under test; the test is Bob.
class SessionTest : public testing::Test, public SessionClient, public base::HasSlots {
 protected:
  SessionTest() { manager().AddClient(kType, this); }
  // The manager calls back into this object when sessions end, so it has to go before the members
  // that those callbacks change.
  ~SessionTest() override { alice_.DestroyManager(); }

  // Follows the newest session, whichever side started it. Because the key is copied too, Receive
  // and the statistics look-ups address that session without further setup.
  void OnSessionCreate(Session* session, bool) override {
    ++created_;
    session_ = session;
    id_ = session->id();
    session->StateChanged.Connect(this, [this](Session*, Session::State state) {
      states_.push_back(state);
      // Runs inside the state change, while the offer is still being handled. Tests use it to
      // answer at the earliest possible moment.
      if (state == Session::STATE_RECEIVEDINITIATE && on_offer_) on_offer_();
    });
  }
  // Any session that ends clears the pointer, even when it is not the newest. Tests with several
  // sessions keep pointers of their own.
  void OnSessionDestroy(Session*) override { session_ = nullptr; }
  std::unique_ptr<SessionDescription> CreateSessionDescription(const xmpp::XmlElement&) override {
    return Description();
  }
  std::unique_ptr<xmpp::XmlElement> TranslateSessionDescription(
      const SessionDescription&) override {
    return xmpp::XmlElement::ForStr(kDescription);
  }

  static std::unique_ptr<SessionDescription> Description() {
    return std::make_unique<SessionDescription>();
  }
  SessionManager& manager() { return *alice_.manager(); }
  // Taking the stanzas also empties the list, so each call shows what was sent since the one
  // before.
  std::vector<std::string> Sent() { return alice_.account().TakeSent(); }

  // Returns Alice's answers.
  std::vector<std::string> Receive(const std::string& type, const std::string& children = "",
                                   const std::string& from = kBob) {
    // The session key comes from id_, so a test changes that to speak about another session. The
    // sender is separate from it and may be someone with no part in the session.
    alice_.account().Receive(Expand("<iq type='set' id='b' from='" + from + "' to='" + kAlice +
                                    "'><session xmlns='$SESSION' type='" + type + "' id='" +
                                    id_.id + "' initiator='" + id_.initiator + "'>" + children +
                                    "</session></iq>"));
    return Sent();
  }
  // Answers a stanza of Alice's by repeating its id. A sender other than the addressee gives an
  // answer that should not count.
  void Answer(const std::string& request, const std::string& type, const std::string& body = "",
              const std::string& from = kBob) {
    alice_.account().Receive(Expand("<iq type='" + type + "' from='" + from + "' id='" +
                                    test::AttributeOf(request, "id") + "'>" + body + "</iq>"));
  }
  // Returns the offer itself, so that a test can answer it. No answer is given here, and an offer
  // left alone runs into the response limit.
  std::string Initiate() {
    manager().CreateSession(kAlice, kType)->Initiate(kBob, {}, Description());
    return Sent().at(0);
  }
  std::vector<std::string> SentWithin(int ms) {
    simulation_.RunFor(ms);
    return Sent();
  }

  test::Simulation simulation_;
  test::SessionPeer alice_{&simulation_, kAlice, "10.0.0.1"};
  Session* session_ = nullptr;
  int created_ = 0;
  // Until a session is created, this is the key of an offer from Bob. An offer that is refused
  // leaves it as it was.
  SessionID id_{"7", kBob};
  std::vector<Session::State> states_;
  std::function<void()> on_offer_;
};

TEST_F(SessionTest, InitiateNeedsBothAnswersAndARepeatIsNotTheOther) {
  const std::pair<std::string, std::string> accept{"accept", kDescription};
  const std::pair<std::string, std::string> transport{"transport-accept", kTransport};
  // The two answers may arrive in either order, so the second pass swaps them. Each pass starts a
  // session of its own.
  for (const auto& [first, second] : {std::pair(accept, transport), std::pair(transport, accept)}) {
    states_.clear();
    const std::string initiate = Initiate();
    EXPECT_EQ(initiate,
              Expand(R"(<iq to="bob@example.org/work" type="set" id=")" +
                     test::AttributeOf(initiate, "id") +
                     R"("><session xmlns="$SESSION" type="initiate" id=")" + id_.id +
                     R"(" initiator="alice@example.org/home"><description xmlns="urn:test"/>)"
                     R"(<transport xmlns="$P2P" carrier="other" p2pversion="1"/></session></iq>)"));

    EXPECT_THAT(Receive(first.first, first.second), ElementsAre(IsAck()));
    // The repeat is acknowledged like the first but must not be counted as the missing half, so
    // the session stays partly accepted.
    EXPECT_THAT(Receive(first.first, first.second), ElementsAre(IsAck()));
    EXPECT_EQ(session_->state(), Session::STATE_RECEIVEDPARTIALACCEPT);
    Receive(second.first, second.second);
    // The partly accepted state is missing here although the session was in it: listeners are not
    // told of it.
    EXPECT_THAT(states_, ElementsAre(Session::STATE_SENTINITIATE, Session::STATE_RECEIVEDACCEPT,
                                     Session::STATE_INPROGRESS));
    EXPECT_EQ(session_->remote_protocol_version(), 1);
    // The remote carrier comes from the transport element of the answer; the local one is still
    // the "other" that went out in the offer.
    EXPECT_THAT(p2pStatistics::Instance()->GetXml(id_),
                HasSubstr(R"(localJid="alice@example.org/home" remoteJid="bob@example.org/work" )"
                          R"(localCarrier="other" remoteCarrier="edu")"));
  }
}

TEST_F(SessionTest, AcceptFromInsideTheOfferFollowsTheTransportAccept) {
  // Accept reports success although nothing has been sent yet. The session has to remember it
  // until its transport-accept is out.
  on_offer_ = [this] { EXPECT_TRUE(session_->Accept(Description())); };
  // The unknown description comes first and is passed over in favour of the one whose type has a
  // client.
  EXPECT_THAT(Receive("initiate",
                      std::string("<description xmlns='urn:other'/>") + kDescription + kTransport),
              ElementsAre(IsAck(), IsMessage("transport-accept")));
  // The accept follows 10 ms after the transport-accept: nothing in the first 9, then the stanza
  // in the tenth.
  EXPECT_THAT(SentWithin(9), IsEmpty());
  EXPECT_THAT(SentWithin(1), ElementsAre(IsMessage("accept")));
  EXPECT_THAT(states_, ElementsAre(Session::STATE_RECEIVEDINITIATE, Session::STATE_SENTACCEPT,
                                   Session::STATE_INPROGRESS));
  EXPECT_FALSE(session_->Reject());

  std::string heard;
  session_->InfoMessage.Connect(
      this, [&](Session*, const XmlElements& elements) { heard += elements.at(0)->BodyText(); });
  // The elements of the terminate must be readable during this state change, because the session
  // is gone soon after.
  session_->StateChanged.Connect(this, [&](Session* session, Session::State state) {
    if (state == Session::STATE_RECEIVEDTERMINATE)
      heard += session->GetTerminateElements()[0]->BodyText();
  });
  EXPECT_THAT(Receive("info", "<a>hello </a>"), ElementsAre(IsAck()));
  // Unlike the info before it, a terminate gets no acknowledgement.
  EXPECT_THAT(Receive("terminate", "<b>bye</b>"), IsEmpty());
  EXPECT_EQ(heard, "hello bye");
  EXPECT_EQ(states_.back(), Session::STATE_DEINIT);
  EXPECT_EQ(manager().GetSession(id_), nullptr);
}

TEST_F(SessionTest, OfferThatIsWithdrawnDuringThePauseIsNotAccepted) {
  // The accept is held back for the pause of 10 ms, and the terminate arrives within it. Running
  // 100 ms shows that the delayed step was dropped along with the session.
  on_offer_ = [this] { session_->Accept(Description()); };
  Receive("initiate", std::string(kDescription) + kTransport);
  Receive("terminate");
  EXPECT_THAT(SentWithin(100), IsEmpty());
}

TEST_F(SessionTest, RejectedSessionEndsWithoutATerminate) {
  on_offer_ = [this] { session_->Reject(); };
  // The reject goes out ahead of the acknowledgement, because the listener refuses while the offer
  // is still being handled.
  EXPECT_THAT(Receive("initiate", std::string(kDescription) + kTransport),
              ElementsAre(IsMessage("reject"), IsAck()));
  EXPECT_EQ(session_, nullptr);

  states_.clear();
  Initiate();
  EXPECT_THAT(Receive("reject"), ElementsAre(IsAck()));
  // On the offering side the session passes through the sent-terminate state, yet the
  // acknowledgement is the only stanza that leaves.
  EXPECT_THAT(states_, ElementsAre(Session::STATE_SENTINITIATE, Session::STATE_RECEIVEDREJECT,
                                   Session::STATE_SENTTERMINATE, Session::STATE_DEINIT));
}

TEST_F(SessionTest, RefusesWhatAnOfferedSessionCannotTake) {
  Initiate();
  const std::string transport = kTransport;
  // Each of these arrives while Alice's own offer is unanswered. The repeated offer is sent as
  // Alice, because she is the initiator that the key names. The last case is well formed but names
  // a channel that was never created.
  const struct {
    std::string type, children, from, condition, text;
  } cases[] = {
      {"accept", kDescription, kMallory, "bad-request", "unknown session"},
      {"terminate", "", "bob@example.org/other", "bad-request", "unknown session"},
      {"initiate", kDescription, kAlice, "bad-request", "session already exists"},
      {"modify", "", kBob, "bad-request", "unknown session message type"},
      {"accept", "", kBob, "bad-request",
       "element '$SESSION:session' missing required child 'urn:test:description'"},
      {"redirect", "<target/>", kBob, "bad-request",
       "element '$SESSION:target' missing required attribute 'name'"},
      {"transport-accept", transport + transport, kBob, "bad-request",
       "transport-accept has two answers"},
      {"transport-accept", "<transport xmlns='$P2P'><x/></transport>", kBob, "bad-request",
       "transport-accept is not acceptable"},
      {"transport-accept", "<transport xmlns='urn:other'/>", kBob, "not-allowed",
       "no supported transport in answer"},
      {"transport-info", std::string("<transport xmlns='$P2P'>") + kCandidate + "</transport>",
       kBob, "bad-request", "channel named in candidate does not exist"},
  };
  for (const auto& c : cases) {
    EXPECT_THAT(Receive(c.type, c.children, c.from), ElementsAre(IsRefusal(c.condition, c.text)));
    EXPECT_EQ(session_->state(), Session::STATE_SENTINITIATE) << c.text;
    // A refused answer must leave nothing behind. The one with two transports, for example, may
    // not install the first before it notices the second.
    EXPECT_EQ(session_->transport(), nullptr) << c.text;
  }

  // The session outlives its client's registration, but an accept can no longer be taken.
  manager().RemoveClient(kType);
  EXPECT_THAT(Receive("accept", kDescription),
              ElementsAre(IsRefusal("not-allowed", "message not allowed in current state")));
}

TEST_F(SessionTest, RefusesBadOffers) {
  // The refusal is spelled out in full here: it repeats the session element without its children,
  // then gives the condition and the text. The other tests match only parts of it.
  EXPECT_THAT(Receive("info"),
              ElementsAre(Expand(
                  R"(<iq to="bob@example.org/work" id="b" type="error"><session xmlns="$SESSION" )"
                  R"(type="info" id="7" initiator="bob@example.org/work"/><error type="modify">)"
                  R"(<sta:bad-request xmlns:sta="urn:ietf:params:xml:ns:xmpp-stanzas"/><sta:text )"
                  R"(xml:lang="en" xmlns:sta="urn:ietf:params:xml:ns:xmpp-stanzas">unknown session)"
                  R"(</sta:text></error></iq>)")));
  // The key still names Bob as the initiator, so an offer from anyone else is refused before a
  // session exists.
  EXPECT_THAT(Receive("initiate", kDescription, kMallory),
              ElementsAre(IsRefusal("bad-request", "initiator is not the sender")));
  EXPECT_THAT(Receive("initiate", "<description xmlns='urn:other'/>"),
              ElementsAre(IsRefusal("bad-request", "unknown session description type")));
  EXPECT_EQ(session_, nullptr);

  // An offer that we cannot carry ends at once, so nobody can accept it and wait.
  EXPECT_THAT(Receive("initiate", std::string(kDescription) + "<transport xmlns='urn:other'/>"),
              ElementsAre(IsAck(), IsRefusal("not-acceptable", "no supported transport in offer"),
                          IsMessage("terminate")));
  EXPECT_THAT(states_, ElementsAre(Session::STATE_RECEIVEDINITIATE, Session::STATE_SENTTERMINATE,
                                   Session::STATE_DEINIT));
  EXPECT_EQ(session_, nullptr);

  // A fresh key, for a session that stays open through the checks below.
  id_.id = "8";
  EXPECT_THAT(Receive("initiate", std::string(kDescription) + kTransport),
              ElementsAre(IsAck(), IsMessage("transport-accept")));
  EXPECT_THAT(Receive("initiate", kDescription),
              ElementsAre(IsRefusal("bad-request", "session already exists")));
  // Only one who asks may hear these.
  for (const char* type : {"accept", "reject", "redirect", "transport-accept"}) {
    SCOPED_TRACE(type);
    // Alice received this offer, so she is the one to answer it. The same four types are valid
    // only towards a session that she started.
    EXPECT_THAT(Receive(type, kDescription),
                ElementsAre(IsRefusal("not-allowed", "message not allowed in current state")));
  }
}

// Each offer waits for the host with all that it brought, and anyone may send one: those beyond a
// few from one account, or beyond many in all, end at once, and the host never hears of them.
TEST_F(SessionTest, FewOffersWaitForAnAnswerAtATime) {
  const std::string offer = std::string(kDescription) + kTransport;
  // The sender is also the initiator in the key, as an offer requires. If it is turned away, id_
  // keeps this key, since no session is created to replace it.
  const auto offer_from = [&](const std::string& sender, int number) {
    id_ = {std::to_string(number), sender};
    return Receive("initiate", offer, sender);
  };
  // Someone turned away gets an acknowledgement and then a terminate under the offer's own key,
  // with no reason inside. Both go to the sender and not always to Bob, which is why the shared
  // matchers do not fit.
  const auto turned_away = [&](const std::string& sender, int number) {
    const std::string key = " id=\"" + std::to_string(number) + "\" initiator=\"" + sender + '"';
    return ElementsAre(R"(<iq to=")" + sender + R"(" id="b" type="result"/>)",
                       AllOf(HasSubstr(R"(<iq to=")" + sender + R"(" type="set" id=")"),
                             HasSubstr(Expand(R"("><session xmlns="$SESSION" type="terminate")") +
                                       key + "/></iq>")));
  };
  const auto heard =
      ElementsAre(HasSubstr(R"( id="b" type="result"/>)"), IsMessage("transport-accept"));
  std::vector<Session*> bobs;
  // Eight is the limit for one account. The pointers are kept because session_ follows only the
  // newest.
  for (int number = 1; number <= 8; ++number) {
    EXPECT_THAT(offer_from(kBob, number), heard);
    bobs.push_back(session_);
  }
  const int created = created_;
  for (int number = 9; number <= 1'000; ++number) {
    // Odd numbers come from one resource of the account and even ones from another, so the limit
    // must count by account. A count by full address would let the second resource have eight
    // more.
    const char* const sender = number % 2 ? kBob : "bob@example.org/other";
    // Stops at the first failure, which would otherwise be repeated nearly a thousand times.
    ASSERT_THAT(offer_from(sender, number), turned_away(sender, number));
  }
  EXPECT_EQ(created_, created);

  // An answer makes room, whether it accepts or refuses.
  SentWithin(10);
  // One accept and one reject free two places, so offers 1,001 and 1,002 are heard and 1,003 is
  // turned away again.
  EXPECT_TRUE(bobs[0]->Accept(Description()));
  EXPECT_TRUE(bobs[1]->Reject());
  SentWithin(10);
  for (int number = 1'001; number <= 1'002; ++number) {
    EXPECT_THAT(offer_from(kBob, number), heard);
  }
  EXPECT_THAT(offer_from(kBob, 1'003), turned_away(kBob, 1'003));

  // 8 from Bob wait, and 56 others fill the rest, whatever their type.
  manager().AddClient("urn:other", this);
  // Eight waiting offers and these 56 make 64, the limit for all accounts together. The types
  // alternate between two clients, so a count kept for each type would not reach it.
  for (int number = 1; number <= 56; ++number) {
    const std::string stranger = "stranger" + std::to_string(number) + "@example.org/x";
    const std::string description = number % 2 ? kDescription : "<description xmlns='urn:other'/>";
    id_ = {"1", stranger};
    EXPECT_THAT(Receive("initiate", description + kTransport, stranger), heard);
  }
  // This account has no offer waiting, so only the common limit can turn it away.
  EXPECT_THAT(offer_from("stranger57@example.org/x", 1),
              turned_away("stranger57@example.org/x", 1));
  // Two offers after room was made and 56 from strangers; those that were turned away never
  // reached the host.
  EXPECT_EQ(created_, created + 2 + 56);
}

// Nobody waits for the answer to a "terminate", whose session has gone or never was, so a stranger
// who answers none holds nothing; nor is a later offer under the same key blamed for the silence.
TEST_F(SessionTest, AnOfferTurnedAwayMayComeAgainUnderItsKey) {
  const std::string offer = std::string(kDescription) + kTransport;
  std::vector<Session*> waiting;
  // The ninth offer is turned away, so id_ keeps its key and the list ends with the eighth session
  // twice.
  for (int number = 1; number <= 9; ++number) {
    id_ = {std::to_string(number), kBob};
    Receive("initiate", offer);
    waiting.push_back(session_);
  }
  EXPECT_EQ(created_, 8);
  waiting.front()->Reject();
  SentWithin(10);
  // The second stanza is the transport-accept, behind the acknowledgement. Once it is answered,
  // the earlier terminate under the same key is the one stanza still without an answer.
  Answer(Receive("initiate", offer).at(1), "result");
  EXPECT_EQ(created_, 9);
  // Longer than the 15 seconds after which an unanswered request counts as an error, so a
  // terminate that was still being watched would show.
  SentWithin(20'000);
  EXPECT_EQ(session_->error(), Session::ERROR_NONE);
}

TEST_F(SessionTest, OfferWithoutATransportIsAnsweredInTheOldForm) {
  // Without a transport element there is no transport-accept either, and the peer counts as
  // version 0.
  EXPECT_THAT(Receive("initiate", kDescription), ElementsAre(IsAck()));
  EXPECT_EQ(session_->remote_protocol_version(), 0);
  session_->CreateChannel("tcp");

  EXPECT_THAT(SentWithin(1500).at(0),
              AllOf(IsMessage("candidates"),
                    HasSubstr(R"(><candidate name="tcp" address="10.0.0.1" port=)")));
  EXPECT_THAT(Receive("candidates", kCandidate), ElementsAre(IsAck()));
}

TEST_F(SessionTest, OldPeerGetsTheCandidatesThatWentOutInTheNewForm) {
  Initiate();
  session_->CreateChannel("tcp");
  // Nothing is known about the peer yet, so the first candidates go out in the new form.
  const std::string info = SentWithin(1500).at(0);
  EXPECT_THAT(info, IsMessage("transport-info"));

  // Cuts the first candidate out of that stanza, up to its closing bracket. The peer's use of the
  // old form makes Alice send the same candidate again in that form, ahead of her acknowledgement.
  const size_t candidate = info.find("<candidate");
  EXPECT_THAT(
      Receive("candidates", kCandidate),
      ElementsAre(AllOf(IsMessage("candidates"),
                        HasSubstr(info.substr(candidate, info.find('>', candidate) - candidate))),
                  IsAck()));
  EXPECT_NE(session_->GetChannelImpl("tcp"), nullptr);
  // An old peer sends no transport-accept, so its accept completes the session by itself.
  Receive("accept", kDescription);
  EXPECT_EQ(session_->state(), Session::STATE_INPROGRESS);
}

TEST_F(SessionTest, RedirectMovesTheOfferAndShutsTheFirstPeerOut) {
  Initiate();
  // This answer belongs to the first peer and must not count once the offer has moved.
  Receive("transport-accept", kTransport);
  // The new offer repeats the description and carries the cookie of the redirect. The match runs
  // on to the closing tag, so it also shows that no transport element follows.
  EXPECT_THAT(
      Receive("redirect", "<target name='bob@example.org/phone'/><cookie>c</cookie>"),
      ElementsAre(AllOf(HasSubstr(R"(<iq to="bob@example.org/phone")"), IsMessage("initiate"),
                        HasSubstr(R"(<description xmlns="urn:test"/><cookie>c</cookie></)")),
                  IsAck()));
  // From now on the session belongs to the new address, and the peer that redirected it is as
  // unknown as anyone else.
  EXPECT_THAT(Receive("accept", kDescription),
              ElementsAre(IsRefusal("bad-request", "unknown session")));
  Receive("accept", kDescription, "bob@example.org/phone");
  EXPECT_EQ(session_->state(), Session::STATE_INPROGRESS);
  // The new peer was offered no version, and runs the stream of version 0.
  EXPECT_EQ(session_->remote_protocol_version(), 0);

  id_ = {"8", kBob};
  Receive("initiate", kDescription);
  // The other direction: Alice passes an offer on. The cookie names the address that was called
  // first, and her own session ends with the message.
  EXPECT_TRUE(session_->Redirect("alice@example.org/phone"));
  EXPECT_THAT(Sent(), ElementsAre(HasSubstr(
                          R"(<target name="alice@example.org/phone"/><cookie>)"
                          R"(<regarding name="alice@example.org/home"/></cookie></session>)")));
  EXPECT_EQ(session_, nullptr);
}

TEST_F(SessionTest, AcceptBeforeARedirectDoesNotSpeakForTheNewPeer) {
  Initiate();
  Receive("accept", kDescription);
  Receive("redirect", "<target name='mallory@example.org/x'/>");
  Receive("transport-accept", kTransport, kMallory);
  // Had the first peer's accept still counted, this transport-accept would have completed the
  // session. It is now one of two answers that the new peer has to give.
  EXPECT_EQ(session_->state(), Session::STATE_RECEIVEDPARTIALACCEPT);
  Receive("accept", kDescription, kMallory);
  EXPECT_EQ(session_->state(), Session::STATE_INPROGRESS);
}

TEST_F(SessionTest, APeerCannotDrawAStanzaThatTheServerWouldLogUsOutFor) {
  // Each of these takes six bytes on its way out.
  const std::string quotes(20'000, '"');
  // Declared once on the request, a namespace is declared again on each element that we repeat
  // without the one that declared it.
  std::string declared;
  // With the 2,000 characters of the namespace below, repeating these 400 elements one by one
  // would come to more than 800,000.
  for (int i = 0; i < 400; ++i) declared += "<p:a/>";
  // Works like Receive, but declares the long namespace on the iq, outside the session element
  // that a refusal repeats.
  const auto receive_declaring = [&](const std::string& type, const std::string& children) {
    alice_.account().Receive(Expand(
        "<iq type='set' id='b' from='" + std::string(kBob) +
        "' xmlns:p='urn:" + std::string(2'000, 'n') + "'><session xmlns='$SESSION' type='" + type +
        "' id='" + id_.id + "' initiator='" + id_.initiator + "'>" + children + "</session></iq>"));
    return Sent();
  };
  // The limit on the size shows that the refusal does not carry the long input back.
  const auto is_short_refusal = [](const std::string& text) {
    return ElementsAre(AllOf(IsRefusal("bad-request", text), testing::SizeIs(testing::Lt(1000u))));
  };
  Initiate();
  EXPECT_THAT(Receive("redirect", "<target name='a@b/c'/><cookie c='" + quotes + "'/>"),
              is_short_refusal("redirect is too long"));
  // The name takes 120,000 bytes once its quotes are escaped, so the refusal may not quote it.
  EXPECT_THAT(Receive("transport-info", "<transport xmlns='$P2P'>" +
                                            ReplaceAll(kCandidate, "tcp", quotes) + "</transport>"),
              is_short_refusal("channel named in candidate does not exist"));
  EXPECT_THAT(
      receive_declaring("redirect", "<target name='a@b/c'/><cookie>" + declared + "</cookie>"),
      is_short_refusal("redirect is too long"));
  id_ = {"8", kBob};
  EXPECT_THAT(receive_declaring("info", declared), is_short_refusal("unknown session"));
  // Each message of a session repeats its id, so an id of this length has to be refused at the
  // offer, before a session depends on it.
  id_ = {quotes, kBob};
  EXPECT_THAT(Receive("initiate", std::string(kDescription) + kTransport),
              is_short_refusal("session id is too long"));
}

TEST_F(SessionTest, FatalAnswerOrNoneEndsTheSessionThreeMinutesLater) {
  // An error of type "wait" is not fatal, so the session goes on.
  Answer(Initiate(), "error", "<error type='wait'/>");
  session_->SendInfoMessage({});
  const std::string info = Sent().at(0);
  // The id is right and the error would be fatal, but the sender is not the one who was asked, so
  // the request still counts as unanswered.
  Answer(info, "error", "<error type='cancel'/>", kMallory);
  // The error is set just after 15,000 ms, in the next millisecond and not on the boundary itself.
  simulation_.RunFor(15'000);
  EXPECT_EQ(session_->error(), Session::ERROR_NONE);

  simulation_.RunFor(1);
  EXPECT_EQ(session_->error(), Session::ERROR_RESPONSE);
  // The terminate follows the error by 180,000 ms: 179,999 in silence and then the last one.
  EXPECT_THAT(SentWithin(179'999), IsEmpty());
  EXPECT_THAT(SentWithin(1), ElementsAre(IsMessage("terminate")));

  // An error that gives no type is fatal at once, without waiting for the limit.
  Answer(Initiate(), "error");
  EXPECT_EQ(session_->error(), Session::ERROR_RESPONSE);
}

TEST_F(SessionTest, ChannelWithoutAPathEndsTheSession) {
  // Answering the offer rules out the response limit, so the missing path is the reason left for
  // the session to end.
  Answer(Initiate(), "result");
  session_->CreateChannel("tcp");
  std::string gone;
  session_->ChannelGone.Connect(this, [&](Session*, const std::string& name) { gone = name; });
  Session::Error error = Session::ERROR_NONE;
  session_->ErrorChanged.Connect(this, [&](Session*, Session::Error e) { error = e; });

  // The peer says that it has no such channel. The session reports the name and goes on until its
  // time runs out.
  Answer(SentWithin(1500).at(0), "error",
         "<error type='modify'><unknown-channel-name xmlns='$P2P' name='tcp'/></error>");
  EXPECT_EQ(gone, "tcp");
  // Together with the 1,500 ms above and the 1 ms below this makes 170,000 ms since the channel
  // was created. The error is set, and the terminate sent, in the last of them.
  simulation_.RunFor(168'499);
  EXPECT_EQ(error, Session::ERROR_NONE);
  EXPECT_THAT(SentWithin(1).back(), IsMessage("terminate"));
  EXPECT_EQ(error, Session::ERROR_TIME);
}

// The signaling thread carries our messaging too. A name joins once it is known, and only with an
// address that a peer may give us.
TEST_F(SessionTest, APeersHostNamesHoldNoStanzaUp) {
  const SlowNames names(&simulation_);
  Answer(Initiate(), "result");
  session_->CreateChannel("tcp");
  const uint32_t start = base::Time();
  // In this order: a name with a good address, one that fails, one that leads to loopback, and an
  // address that needs no look-up.
  const char* const addresses[] = {"peer.example", "nowhere.example", "local.example", "10.0.0.8"};
  for (const char* address : addresses) {
    EXPECT_THAT(Receive("transport-info", CandidateAt(address)), ElementsAre(IsAck()));
  }
  // A look-up on this thread would have moved the clock by 10,000 ms, so no difference means that
  // none took place here.
  EXPECT_EQ(base::TimeDiff(base::Time(), start), 0);
  // Lets pending work run, then returns the addresses that the statistics list with the
  // candidate's port, in the order of the array above and not of their arrival.
  const auto joined = [&] {
    simulation_.RunFor(0);
    const std::string statistics = p2pStatistics::Instance()->GetXml(id_);
    std::vector<std::string> filed;
    for (const char* address : addresses) {
      if (statistics.find(std::string("addr=\"") + address + ":5000\"") != std::string::npos) {
        filed.emplace_back(address);
      }
    }
    return filed;
  };
  // The look-ups are still blocked, and the plain address does not wait for them.
  EXPECT_THAT(joined(), ElementsAre("10.0.0.8"));

  SlowNames::Answer();
  // The name is filed as the peer wrote it. The one that failed and the one that led to loopback
  // stay out.
  EXPECT_THAT(joined(), ElementsAre("peer.example", "10.0.0.8"));
}

// The channels that wait for the new addressee must not take a name that the first one gave.
TEST_F(SessionTest, ARedirectDropsTheNamesOfTheFirstPeerThatAreStillBeingLookedUp) {
  const SlowNames names(&simulation_);
  Answer(Initiate(), "result");
  session_->CreateChannel("tcp");
  EXPECT_THAT(Receive("transport-info", CandidateAt("peer.example")), ElementsAre(IsAck()));
  Receive("redirect", "<target name='bob@example.org/phone'/>");
  // The new peer's candidate creates the contrast for the checks below. Other stanzas may be sent
  // along with the acknowledgement, so the test only looks for it among them.
  EXPECT_THAT(Receive("transport-info", CandidateAt("10.0.0.8"), "bob@example.org/phone"),
              Contains(HasSubstr(R"(type="result")")));
  // The answer for the old name arrives only now, after the session has passed to the new peer.
  SlowNames::Answer();
  simulation_.RunFor(0);
  const std::string statistics = p2pStatistics::Instance()->GetXml(id_);
  EXPECT_THAT(statistics, HasSubstr(R"(addr="10.0.0.8:5000")"));
  EXPECT_THAT(statistics, Not(HasSubstr("peer.example")));
}

TEST_F(SessionTest, TasksOutliveTheManagerAndStillSayGoodbye) {
  const std::string initiate = Initiate();
  session_->CreateChannel("tcp");
  // The sessions end with the manager, but the account stays, so the terminate can still go out.
  alice_.DestroyManager();
  EXPECT_THAT(Sent(), ElementsAre(IsMessage("terminate")));

  // The request behind the offer is still waiting at this point, and its answer must not reach for
  // the session that is gone.
  Answer(initiate, "error");
  // With no manager to take it, a session message is answered as something that the client does
  // not support.
  EXPECT_THAT(Receive("info"), ElementsAre(HasSubstr("feature-not-implemented")));
  EXPECT_THAT(SentWithin(20'000), IsEmpty());
}

TEST(SessionManager, TakesOnlyASetWithAWholeSessionElement) {
  const std::string session = "<session xmlns='$SESSION' type='info' id='7' initiator='a@b/c'/>";
  const auto iq = [](const std::string& type, const std::string& body) {
    return "<iq xmlns='jabber:client' type='" + type + "'>" + body + "</iq>";
  };
  // Each attribute is given with its leading space, so what remains is still well formed. Apart
  // from the first case, each one breaks a single requirement.
  const auto without = [&](const char* attribute) { return ReplaceAll(session, attribute, ""); };
  const std::pair<std::string, bool> cases[] = {
      {iq("set", session), true},
      {iq("get", session), false},
      {iq("result", session), false},
      {"<message xmlns='jabber:client' type='set'>" + session + "</message>", false},
      {iq("set", ReplaceAll(session, "$SESSION", "urn:x")), false},
      {iq("set", without(" initiator='a@b/c'")), false},
      {iq("set", without(" id='7'")), false},
      {iq("set", without(" type='info'")), false},
  };
  for (const auto& [text, taken] : cases) {
    EXPECT_EQ(SessionManager::IsSessionMessage(*xmpp::XmlElement::ForStr(Expand(text))), taken)
        << text;
  }
}

// A condition outside the standard stanza namespace cannot stand alone in an error, so the
// standard undefined-condition goes in front and the caller's own follows as a second child.
TEST(SessionManager, AForeignConditionComesBehindAnUndefinedOne) {
  const auto stanza = xmpp::XmlElement::ForStr("<iq xmlns='jabber:client' id='1' from='a@b/c'/>");
  const xmpp::XmlElement answer =
      SessionManager::CreateErrorMessage(*stanza, {"urn:test", "own"}, "cancel", "", nullptr);
  std::vector<std::string> children;
  for (const xmpp::XmlElement& child : answer.FirstElement()->Elements()) {
    children.push_back(child.Name().Merged());
  }
  EXPECT_THAT(children, ElementsAre("urn:ietf:params:xml:ns:xmpp-stanzas:undefined-condition",
                                    "urn:test:own"));
}

}  // namespace
}  // namespace p2p
