// The outgoing tasks, in what the commands alone do not show.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "client/compose/fields.h"
#include "client/compose/vcard.h"
#include "client/presence_codes.h"
#include "client/tasks/disc_task.h"
#include "client/tasks/iq_task.h"
#include "client/tasks/message_tasks.h"
#include "client/tasks/presence_tasks.h"
#include "tests/support/logged_in_client.h"
#include "tests/support/stream_splitter.h"
#include "vorkatel/vorkatel.h"
#include "xmpp/constants.h"
#include "xmpp/xmpp_client.h"

namespace client {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;
using Show = xmpp::Status::Show;

// Prints a stanza with double quotes turned into single ones, so that the expected texts need no
// escapes.
std::string Text(const xmpp::XmlElement& stanza) {
  std::string text;
  stanza.Print(text, xmpp::STREAM_NAMESPACE_DECLS);
  return test::ReplaceAll(text, "\"", "'");
}

TEST(ComposeTest, RichTextLeavesOutAFontThatIsNoXml) {
  CMessageOperator chat;
  tagPicInfo picture;
  picture.type = 1, picture.lStart = -5, picture.lEnd = 12345678, picture.value = "v";
  // Composes the message anew at each call, so it shows the current state of chat. The 9 is the
  // length of "xhtml-im'", which leaves what follows the namespace of the html element.
  const auto html = [&] {
    const std::string text = Text(*ComposeMessage(MessageKind::kPlainChat, &chat));
    return text.substr(text.find("xhtml-im'") + 9);
  };
  // An unfinished tag is left out whole: the html element stays but is empty, and the message is
  // still composed.
  chat.im_config("<div");
  EXPECT_EQ(html(), "/></message>");
  chat.im_config("<div xmlns='qz:font' size='9'/>");
  chat.picture_url("u");
  chat.pushPicInfo(picture);
  EXPECT_EQ(html(),
            "><div xmlns='qz:font' size='9'/>"
            "<picinfo type='1' lStart='-5' lEnd='12345678' value='v'/>"
            "<image-url>u</image-url></html></message>");
}

TEST(ComposeTest, EachChatStateHasItsElement) {
  const CChatStateOperator state;
  // The kinds run on from 9 in the order of the names, so "active" is 9 and "gone" is 13.
  int kind = 9;
  for (const std::string name : {"active", "composing", "paused", "inactive", "gone"}) {
    EXPECT_EQ(Text(*ComposeMessage(MessageKind{kind++}, &state)),
              "<message to='' type='chat'><" + name +
                  " xmlns='http://jabber.org/protocol/chatstates'/></message>");
  }
  // Kinds outside that run give no message for this data, and the caller gets null.
  for (const int other : {0, 8, 16}) EXPECT_FALSE(ComposeMessage(MessageKind{other}, &state));
}

TEST(ComposeTest, ContactsRoomsAndGroupsEachHaveTheirWordsForAShow) {
  // Code 5 is the odd one: contacts read "away", rooms read "invisible", and groups get no show
  // but a type of "invisible". Codes 6 and 7 share one show, yet groups tell them apart, because a
  // group presence is composed from the code itself.
  const struct {
    int code;
    int show;
    const char *to_contacts, *to_rooms, *to_groups;
  } kCases[] = {
      {0, 5, "", "", ""},
      {1, 3, "away", "away", "away"},
      {2, 4, "dnd", "dnd", "dnd"},
      {3, 2, "xa", "xa", "xa"},
      {4, 6, "chat", "chat", "chat"},
      {5, 7, "away", "invisible", ""},
      {6, 1, "", "offline", "offline"},
      {7, 1, "", "offline", ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.code);
    const Show show = ShowFromCode(c.code);
    EXPECT_EQ(show, Show{c.show});
    // Codes 6 and 7 both become show 1, so the way back can give only one of them: for code 7 the
    // expected value is min(7, 6), which is 6.
    EXPECT_EQ(ShowToCode(show), std::min(c.code, 6));
    CIMGroupStatusOperator member;
    member.m_show = c.code;
    const auto in_room = ComposeRoomPresence(RoomPresenceKind::kStatus, "", "", show, {});
    const auto in_group = ComposeGroupPresence(GroupPresenceKind::kStatus, &member);
    EXPECT_EQ(TranslateStatus({.show = show, .available = true}).TextNamed(xmpp::QN_SHOW),
              c.to_contacts);
    EXPECT_EQ(in_room.TextNamed(xmpp::QN_SHOW), c.to_rooms);
    EXPECT_EQ(in_group->TextNamed(xmpp::QN_SHOW), c.to_groups);
    EXPECT_EQ(in_group->Attr(xmpp::QN_TYPE), c.code == 5 ? "invisible" : "");
  }
  // With no show set, contacts read "away". The priority of -1 leaves no element between the show
  // and the version.
  EXPECT_THAT(Text(TranslateStatus({.priority = -1, .available = true})),
              testing::StartsWith("<presence><show>away</show><app_ver>"));
}

TEST(ComposeTest, AJoinSaysHowItCameAbout) {
  CJoinGroupOperator join;
  join.m_auth = "A";
  // Gives what follows "dova:group'", which is 11 characters long. join is shared between the
  // calls, so m_auth stays set throughout and yet is written for mode 0 only.
  const auto extension = [&](int mode) {
    join.m_joinMode = mode;
    const std::string text = Text(*ComposeGroupPresence(GroupPresenceKind::kJoin, &join));
    return text.substr(text.find("dova:group'") + 11);
  };
  EXPECT_EQ(extension(0), " auth='A' type='apply'/></presence>");
  EXPECT_EQ(extension(2), " type='pull'/></presence>");
  join.m_mood = "M";
  // Mode 3 has no type and carries the mood as its reason. The CDATA marks are themselves escaped,
  // so the receiver gets them as text within the reason.
  EXPECT_EQ(extension(3),
            "><reason>&lt;![CDATA[&lt;mood&gt;M&lt;/mood&gt;]]&gt;</reason></x></presence>");
}

TEST(ComposeTest, EachVCardFieldHasItsPlace) {
  CVCardOperator card;
  // Each field holds its own index, so a number in the output tells which field was written there.
  // 0 and 3 do not appear: JABBERID stays empty, and PHOTO is filled from m_photo. The street, 11,
  // comes before the postal code, 10.
  for (size_t i = 0; i < card.m_fields.size(); ++i) card.m_fields[i] = std::to_string(i);
  card.m_photo.m_type = "T", card.m_photo.m_extVal = "E";
  EXPECT_EQ(Text(WriteVCard(card, /*with_picture=*/true)),
            "<vCard xmlns='vcard-temp'><JABBERID/><FN>1</FN><NICKNAME>2</NICKNAME>"
            "<PHOTO><TYPE>T</TYPE><EXTVAL>E</EXTVAL></PHOTO><x-mood>4</x-mood>"
            "<EMAIL><USERID>5</USERID></EMAIL><BDAY>6</BDAY>"
            "<ADR><HOME/><CTRY>7</CTRY><REGION>8</REGION><LOCALITY>9</LOCALITY>"
            "<STREET>11</STREET><PCODE>10</PCODE></ADR>"
            "<TEL><CELL/><NUMBER>12</NUMBER></TEL><TEL><VOICE/><NUMBER>13</NUMBER></TEL>"
            "<URL>14</URL><DESC>15</DESC><x-gender>16</x-gender><x-occupation>17</x-occupation>"
            "<x-interest>18</x-interest><x-marriage>19</x-marriage><x-degree>20</x-degree>"
            "<x-stature>21</x-stature><x-weight>22</x-weight><x-bloodtype>23</x-bloodtype>"
            "<x-msn>24</x-msn><x-webapp>25</x-webapp></vCard>");
}

TEST(ComposeTest, EscapingAppendsAndKeepsTheApostrophe) {
  // The text already there must stay as it is, so its '<' and '>' are not escaped.
  std::string text = "<a>";
  XmlEscape("&\"<>'", text);
  EXPECT_EQ(text, "<a>&amp;&quot;&lt;&gt;'");
}

class TasksTest : public testing::Test, public base::HasSlots {
 protected:
  template <typename Task, typename... Arguments>
  Task* Launch(Arguments... arguments) {
    // The client is the parent of each task, which is what lets AllTasksEnded ask it about them.
    // The task does not take its first step within this call, so the caller can still give it
    // data, a timeout and slots.
    return base::Task::Launch(std::make_unique<Task>(alice_.client(), arguments...));
  }

  // Launches a request and records its outcome in signals_, as the name of the element in the
  // answer and "result" or "other". An accepted roster is reported by its query, hence "query
  // result", while a refusal gives "iq other". data may be null.
  CJIqTask* Request(IqKind kind, const RefPtr<CProtocolInfo>& data, int timeout_seconds = 0) {
    CJIqTask* const task = Launch<CJIqTask>(kind);
    task->SetInfo(data.get());
    task->set_timeout_seconds(timeout_seconds);
    task->SignalResult.Connect(
        this, [this](const xmpp::XmlElement& answer, IqKind, IqStatus status, CProtocolInfo*) {
          signals_.push_back(std::string(answer.Name().LocalPart()) +
                             (status == IqStatus::kResult ? " result" : " other"));
        });
    task->SignalFailure.Connect(this, &TasksTest::OnFailure);
    return task;
  }

  void OnFailure(int code, CProtocolInfo* /*data*/) {
    signals_.push_back("timeout " + std::to_string(code));
  }

  // Of the one stanza that was sent.
  std::string SentId() {
    const std::vector<std::string> sent = alice_.TakeSent();
    EXPECT_EQ(sent.size(), 1u);
    // EXPECT_EQ does not end the test, so an empty list has to be caught before its first element
    // is read.
    return sent.empty() ? "" : test::AttributeOf(sent[0], "id");
  }

  std::vector<std::string> TakeSignals() { return std::exchange(signals_, {}); }
  bool AllTasksEnded() { return alice_.client()->AllChildrenDone(); }

  test::Simulation simulation_;
  test::LoggedInClient alice_{&simulation_};
  std::vector<std::string> signals_;
};

TEST_F(TasksTest, OnlyTheAddresseeCanAnswer) {
  const struct {
    const char* to;
    const char* from;  // Null for none.
    bool claimed;
  } kCases[] = {
      {"", nullptr, true},
      {"", "example.org", true},
      {"", "alice@example.org", true},
      {"", "eve@example.org", false},
      {"", "evil.example.org", false},
      {"", "@@", false},
      {"Alice@example.org", nullptr, true},
      {"alice@example.org", "example.org", true},
      {"alice@example.org", "alice@evil.example", false},
      {"example.org", nullptr, true},
      {"Bob@Example.org", "bob@example.org", true},
      {"bob@example.org", nullptr, false},
      {"bob@example.org", "example.org", false},
      {"bob@example.org", "eve@example.org", false},
      {"room@c.example.org", "room@c.example.org/eve", false},
      {"room@c.example.org/Bob", "room@c.example.org/Bob", true},
      {"room@c.example.org/Bob", "room@c.example.org/bob", false},
      {"no address", "example.org", true},
      {"no address", "not either", false},
  };
  for (const auto& [to, from, claimed] : kCases) {
    SCOPED_TRACE(std::string(to) + " <- " + (from ? from : "nobody"));
    const auto card = MakeRef<CVCardOperator>();
    card->m_jid = to;
    Request(IqKind::kVCard, card);
    const std::string request = alice_.TakeSent().at(0);
    // The address goes out just as it was given, capitals and unreadable ones included.
    EXPECT_EQ(test::AttributeOf(request, "to"), to);
    // A null sender leaves the attribute out altogether, which is not the same as sending an empty
    // one.
    const std::string sender = from ? "from='" + std::string(from) + "'" : "";
    alice_.Receive("<iq type='result' id='" + test::AttributeOf(request, "id") + "' " + sender +
                   "/>");
    // A rejected answer leaves its request waiting. It does not disturb the later cases, as each
    // answer carries the id of its own request.
    EXPECT_EQ(TakeSignals().size(), claimed ? 1u : 0u);
  }
}

TEST_F(TasksTest, EachRequestTakesOneAnswerWithItsIdAndAKnownType) {
  const auto card = MakeRef<CVCardOperator>();
  card->m_requestId = "mine";
  // Both requests go out with the same id, so the id alone cannot tell which of them an answer is
  // for.
  Request(IqKind::kVCard, card), Request(IqKind::kVCard, card);
  EXPECT_EQ(alice_.TakeSent().size(), 2u);
  // Three stanzas that nobody may take: one with another id, one with an unknown type and one that
  // is no iq.
  alice_.Receive("<iq type='result' id='alice_2'/><iq type='odd' id='mine'/><message id='mine'/>");
  EXPECT_THAT(TakeSignals(), IsEmpty());
  // If the first answer went to both requests, there would be two results. One result and one
  // error show that each answer is used up by one request.
  alice_.Receive("<iq type='result' id='mine'/><iq type='error' id='mine'/>");
  EXPECT_THAT(TakeSignals(), ElementsAre("iq result", "iq other"));
  EXPECT_TRUE(AllTasksEnded());
  // Both tasks have let go of the card, and only the reference of the test is left.
  EXPECT_EQ(card->m_refCount, 1u);
}

TEST_F(TasksTest, TheRosterRequestTakesARefusalOrTheAnswerToItsSecondSending) {
  Request(IqKind::kRoster, nullptr, 60);
  alice_.Receive("<iq type='error' id='" + SentId() + "'/>");
  EXPECT_THAT(TakeSignals(), ElementsAre("iq other"));
  EXPECT_TRUE(AllTasksEnded());

  for (const bool answered : {true, false}) {
    Request(IqKind::kRoster, nullptr, 60);
    const std::string id = SentId();
    // One second short of the timeout of 60 nothing may be reported. Two more seconds bring it to
    // 61, where the lateness is reported and the request is sent again.
    simulation_.RunFor(59'000);
    EXPECT_THAT(TakeSignals(), IsEmpty());
    simulation_.RunFor(2'000);
    EXPECT_THAT(TakeSignals(), ElementsAre("timeout 5"));
    // The second sending keeps the id, so an answer to either of the two would be recognised.
    EXPECT_EQ(SentId(), id);
    if (answered) {
      alice_.Receive("<iq type='result' id='" + id + "'><query xmlns='jabber:iq:roster'/></iq>");
      EXPECT_THAT(TakeSignals(), ElementsAre("query result"));
    } else {
      // The lateness has been reported, and the request does not go out a third time.
      simulation_.RunFor(61'000);
      EXPECT_THAT(TakeSignals(), IsEmpty());
      EXPECT_THAT(alice_.TakeSent(), IsEmpty());
    }
    EXPECT_TRUE(AllTasksEnded());
  }
}

TEST_F(TasksTest, ASlowReceiverDoesNotTurnAnAnswerIntoATimeout) {
  // The timeout is 1 second, and this second slot moves the clock by 5 while the answer is being
  // delivered. The request must count as answered by then, or it would report a timeout and be
  // sent again.
  Request(IqKind::kRoster, nullptr, 1)->SignalResult.Connect(this, [this](auto&&...) {
    simulation_.clock().Advance(5'000);
  });
  alice_.Receive("<iq type='result' id='" + SentId() + "'><query xmlns='jabber:iq:roster'/></iq>");
  EXPECT_THAT(TakeSignals(), ElementsAre("query result"));
  EXPECT_THAT(alice_.TakeSent(), IsEmpty());
}

TEST_F(TasksTest, SilentRequestsEndAtTheirAnswer) {
  const std::pair<IqKind, RefPtr<CProtocolInfo>> kCases[] = {
      {IqKind::kDeleteRosterGroup, MakeRef<CDelGroupOperator>()},
      {IqKind::kRenameRosterGroup, MakeRef<CRenameGroupOperator>()},
      {IqKind::kGroupProperty, MakeRef<CPropertyIMGroupOperator>()},
  };
  for (const auto& [kind, data] : kCases) {
    Request(kind, data);
    const std::string id = SentId();
    // Checked before the answer, to show that it is the answer that ends the task and not the
    // sending.
    EXPECT_FALSE(AllTasksEnded());
    alice_.Receive("<iq type='result' id='" + id + "'/>");
    EXPECT_TRUE(AllTasksEnded());
  }
  // These kinds connect the same slots as the others, but their answers are not passed on.
  EXPECT_THAT(TakeSignals(), IsEmpty());
}

TEST_F(TasksTest, WithNothingToSendATaskEndsOrWaitsByItsKind) {
  // Without data these kinds send nothing and report no error to the parent. This has to be
  // checked before the next group, whose failures set the same flag.
  for (const int kind : {0xc, 0x1e, 0x1f, 0x20, 0x21}) Request(IqKind{kind}, nullptr);
  Launch<CJMessageTask>(MessageKind::kChat);
  EXPECT_THAT(alice_.TakeSent(), IsEmpty());
  EXPECT_FALSE(alice_.client()->child_error());

  for (const int kind : {5, 6, 8, 0xa, 0xe, 0x11, 0x12, 0x22}) Request(IqKind{kind}, nullptr);
  Launch<CJDiscTask>(IqKind::kRoster);
  Launch<CJSubscribeTask>()->SetInfo(nullptr);
  EXPECT_FALSE(Launch<CIMGroupMessageTask>(GroupMessageKind::kJoinRequest)->SetInfo(nullptr));
  EXPECT_FALSE(Launch<CIMGroupPresenceTask>(GroupPresenceKind::kJoin)->SetInfo(nullptr));
  EXPECT_THAT(alice_.TakeSent(), IsEmpty());
  // The flag tells that a child has failed, not which one. The tasks of both groups have ended by
  // now.
  EXPECT_TRUE(alice_.client()->child_error());
  EXPECT_TRUE(AllTasksEnded());

  // These two neither end nor fail without data, but wait. Answers without an id do not reach
  // them, and only the timeout of 1 second ends them, with no report.
  Request(IqKind::kDeleteRosterGroup, nullptr, 1), Request(IqKind::kMicrophone, nullptr, 1);
  alice_.Receive("<iq type='result'/><iq type='result'/>");
  EXPECT_FALSE(AllTasksEnded());
  simulation_.RunFor(2'000);
  EXPECT_TRUE(AllTasksEnded());
  EXPECT_THAT(alice_.TakeSent(), IsEmpty());
  EXPECT_THAT(TakeSignals(), IsEmpty());
}

TEST_F(TasksTest, AnUnchangedPictureGoesOnlyToOthers) {
  const auto card = MakeRef<CVCardOperator>();
  card->m_photo.SetData("abc", 3);
  Request(IqKind::kPublishVCard, card);
  Request(IqKind::kPublishVCardTo, card)->set_vcard_recipient("msn.example.org");
  // "YWJj" is "abc" in Base64. The same card goes out twice: our own copy leaves the unchanged
  // picture out, while another recipient gets it in full.
  EXPECT_THAT(alice_.TakeSent(), ElementsAre(Not(HasSubstr("BINVAL")),
                                             testing::AllOf(HasSubstr("to=\"msn.example.org\""),
                                                            HasSubstr("<BINVAL>YWJj</BINVAL>"))));
}

TEST_F(TasksTest, ALateMessageIsReportedAndStillSentOnce) {
  // Stands for a thread that is held up between the task's first two steps.
  struct Late : CJMessageTask {
    Late(base::Task* parent, test::FakeClock* clock)
        : CJMessageTask(parent, MessageKind::kChat), clock(clock) {}
    int Process(int state) override {
      // The exchange clears the pointer, so the clock jumps only at the first start. Its 2 seconds
      // exceed the timeout of 1 that is set below.
      if (state == kStart && clock) std::exchange(clock, nullptr)->Advance(2'000);
      return CJMessageTask::Process(state);
    }
    test::FakeClock* clock;
  };
  Late* const task = Launch<Late>(&simulation_.clock());
  task->SetInfo(MakeRef<CMessageOperator>().get());
  task->set_timeout_seconds(1);
  task->SignalFailure.Connect(this, [this](int code, auto* data) { OnFailure(code, data); });
  EXPECT_THAT(alice_.TakeSent(),
              ElementsAre(R"(<message to="" type="chat" name=""><body/></message>)"));
  // The message went out a single time despite the timeout. The code is 8 here, where a late
  // roster request gives 5.
  EXPECT_THAT(TakeSignals(), ElementsAre("timeout 8"));
}

TEST_F(TasksTest, AStatusCanBeReplacedUntilItsTaskRuns) {
  // ProcessStart is the moment at which the task runs, so trying a change from inside it shows
  // that replacing is no longer possible.
  struct Fickle : CJChgStatusTask {
    using CJChgStatusTask::CJChgStatusTask;
    int ProcessStart() override {
      EXPECT_EQ(SetInvisible("1"), xmpp::XmppResult::kBadState);
      return CJChgStatusTask::ProcessStart();
    }
  };
  Fickle* const task = Launch<Fickle>();
  task->SetStatus({}, "2");
  // The last setting made before the run wins: only the probe is sent, and nothing of the status
  // set just before it.
  EXPECT_EQ(task->SetProbe(xmpp::Jid("bob@x")), xmpp::XmppResult::kOk);
  EXPECT_THAT(alice_.TakeSent(), ElementsAre(R"(<presence to="bob@x" type="probe"/>)"));
}

}  // namespace
}  // namespace client
