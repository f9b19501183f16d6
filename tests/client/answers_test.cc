// What the host is told about the answers to its requests, and about those that never come.

#include "base/text/base64.h"
#include "tests/client/host_test.h"
#include "tests/support/stream_splitter.h"

namespace test {
namespace {

using testing::HasSubstr;
using testing::IsEmpty;

template <typename T>
RefPtr<T> ToRoom() {
  return Make<T>([](T& o) { o.m_to = "r@c"; });
}

RefPtr<CPrivateOperator> Storage() {
  return Make<CPrivateOperator>([](auto& o) { o.m_items.emplace_back().m_name = "k"; });
}

RefPtr<CPrivacyOperator> BlockList() {
  return Make<CPrivacyOperator>([](auto& o) { o.m_block = {"eve"}; });
}

RefPtr<CVCardOperator> VCardOf(const std::string& jid) {
  return Make<CVCardOperator>([&](auto& o) { o.m_jid = jid, o.m_requestId = "v"; });
}

std::string AnswerTo(const std::string& request, const std::string& type,
                     const std::string& payload = "") {
  const std::string addressee = AttributeOf(request, "to");
  return "<iq type='" + type + "' id='" + AttributeOf(request, "id") + "'" +
         (addressee.empty() ? "" : " from='" + addressee + "'") + ">" + payload + "</iq>";
}

class AnswersTest : public OnlineHostTest {
 protected:
  std::string Ask(int command, const RefPtr<CProtocolInfo>& data, const std::string& type,
                  const std::string& payload) {
    host_.Post(command, data);
    return Describe(Receive(AnswerTo(server_.NextStanza(), type, payload)));
  }

  // Returns the request for the room's form.
  std::string CreateRoom(const std::string& room, const std::string& status) {
    server_.Send("<presence from='" + room +
                 "/me'><x xmlns='http://jabber.org/protocol/muc#user'>" + status +
                 "</x></presence>");
    return server_.NextStanza();
  }

  void EnterRoom(const std::string& name) {
    host_.Post(JCommand::kEnterRoom, Make<CCreateRoomOperator>([&](auto& o) {
                 o.m_roomJid = "R@c", o.m_nick = "me", o.m_roomName = name, o.m_extra = "X";
               }));
    server_.NextStanza();
  }
};

TEST_F(AnswersTest, EachRequestHasItsEventAndItsFailure) {
  const auto contacts = MakeRef<CRosterItemOperator>();
  const struct {
    int command;
    RefPtr<CProtocolInfo> data;
    std::string payload;
    std::string on_result;
    std::string on_error;
  } kCases[] = {
      {12, nullptr,
       "<query xmlns='jabber:iq:roster'><item name='no jid'/><item jid='a@x'/><item jid='b@x' "
       "name='B' nick='N' mood='M' avatar='A' ask='subscribe' subscription='both'><group>G</group>"
       "<group>H</group></item></query>",
       "event 0xc code 4 CRosterItemOperator{mode=3 items=[CRosterItem{jid=a@x present=65}]"
       "[CRosterItem{jid=b@x name=B nick=N avatar=A mood=M subscription=3 ask=1 present=1663 "
       "groups=[G]}]}",
       "failure 0x1"},
      {12, nullptr, "<query xmlns='jabber:iq:roster'/>", "event 0xc code 4", "failure 0x1"},
      {8, contacts, "", "event 0x8", "failure 0x3"},
      {20, contacts, "", "event 0x14", "failure 0xf"},
      {9, contacts, "<error code='405'><desc xmlns='dova:error' error='sub_out_limit'/></error>",
       "event 0x9", "failure 0x2 reason 1"},
      {9, contacts, "<error code='404'/>", "event 0x9", "failure 0x2 reason 2"},
      {9, contacts, "<error code='405'/>", "event 0x9", "failure 0x2 reason 3"},
      {9, contacts, "", "event 0x9", "failure 0x2 reason 3"},
      {4, VCardOf("b@x"), "", "", "failure 0x9 CVCardOperator{requestId=v jid=b@x}"},
      {5, VCardOf(""), "", "event 0x5", "failure 0xa"},
      {6, nullptr,
       "<query xmlns='jabber:iq:private'><tamu-bex "
       "xmlns='bex:private'><b>1</b><a>2</a></tamu-bex></query>",
       "event 0x6 CPrivateOperator{items=[b:1][a:2]}", "failure 0x8"},
      {7, Storage(), "", "event 0x7 CPrivateOperator{items=[k:]}",
       "failure 0x7 CPrivateOperator{items=[k:]}"},
      {13, BlockList(), "", "event 0xd CPrivacyOperator{block=[eve]}",
       "failure 0xe CPrivacyOperator{block=[eve]}"},
      {14, nullptr,
       "<query xmlns='dova:privacy'><item jid='a' type='block'/><item jid='b' type='allow'/>"
       "<item jid='c' type='invisible'/><item jid='d' type='none'/><item jid='e'/></query>",
       "event 0xe CPrivacyOperator{block=[a] allow=[b] invisible=[c] none=[d]}", "failure 0xd"},
      {21, MakeRef<CUserTypeOperator>(),
       "<query xmlns='dova:finduser'><cond uid='7'/>"
       "<item jid='b' nick='N' mood='M' avatar='A' type='space'/></query>",
       "event 0x15 CUserTypeOperator{jid=b nick=N avatar=A mood=M account=7 userType=2}",
       "failure 0x12"},
      {22, nullptr,
       "<query xmlns='dova:userprotype'><item jid='a' type='qz'/><item jid='b'/></query>",
       "event 0x16 CRosterItemOperator{mode=3 items=[CRosterItem{jid=a userType=1 present=257}]"
       "[CRosterItem{jid=b}]}",
       "failure 0x12"},
      {23, MakeRef<CServiceOperator>(),
       "<query xmlns='dova:userxinfo'><item jid='b' productstatus='5'/></query>",
       "event 0x17 CServiceOperator{jid=b productStatus=5}", ""},
      {23, MakeRef<CServiceOperator>(), "", "event 0x17 CServiceOperator{}", ""},
      {24, MakeRef<CDelGroupOperator>(), "<error/>", "", ""},
      {38, ToRoom<CKickOperator>(),
       "<query xmlns='http://jabber.org/protocol/muc#admin'><item nick='N'/></query><error "
       "code='405'/>",
       "", "failure 0x6 CKickOperator{from=r@c nick=N reason=405}"},
      {39, ToRoom<CQueryRoomOperator>(),
       "<query xmlns='http://jabber.org/protocol/disco#info'><identity name='Den'/></query>",
       "event 0x27 CQueryRoomOperator{from=r@c roomName=Den}",
       "failure 0x10 CQueryRoomOperator{to=r@c}"},
      {46, ToRoom<CExitGroupOperator>(), "", "event 0x2e", "failure 0x13"},
      {47, ToRoom<CChangeManagerOperator>(), "", "event 0x2f", "failure 0x14"},
      {48, ToRoom<CStopSpeakOperator>(), "", "event 0x30", "failure 0x15"},
      {49, ToRoom<CDestroyGroupOperator>(), "",
       "event 0x31 CDestroyGroupOperator{from=r@c confirmed=1}",
       "failure 0x16 CDestroyGroupOperator{from=r@c}"},
      {52, ToRoom<CPropertyIMGroupOperator>(), "<error/>", "", ""},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(Ask(c.command, c.data, "result", c.payload), c.on_result) << c.command;
    EXPECT_EQ(Ask(c.command, c.data, "error", c.payload), c.on_error) << c.command;
  }
}

TEST_F(AnswersTest, VCardFieldsAndPhoto) {
  const auto ask = [&](const std::string& content) {
    return Ask(4, VCardOf(""), "result", "<vCard xmlns='vcard-temp'>" + content + "</vCard>");
  };
  const auto picture = [](size_t size) {
    return "<TYPE>png</TYPE><BINVAL>\n" + base::Base64::Encode(std::string(size, 'p')) +
           "\n</BINVAL>";
  };
  const std::string own = "event 0x4 CVCardOperator{requestId=v jid=alice@example.org/home ";

  EXPECT_EQ(
      ask("<JABBERID>0</JABBERID><FN>1</FN><NICKNAME>2</NICKNAME><x-mood>4</x-mood>"
          "<EMAIL><USERID>5</USERID></EMAIL><BDAY>6</BDAY><ADR><CTRY>7</CTRY><REGION>8</REGION>"
          "<LOCALITY>9</LOCALITY><PCODE>10</PCODE><STREET>11</STREET></ADR>"
          "<TEL><VOICE/><NUMBER>13</NUMBER></TEL><TEL><CELL/><NUMBER>12</NUMBER></TEL>"
          "<URL>14</URL><DESC>15</DESC><x-gender>16</x-gender><x-occupation>17</x-occupation>"
          "<x-interest>18</x-interest><x-marriage>19</x-marriage><x-degree>20</x-degree>"
          "<x-stature>21</x-stature><x-weight>22</x-weight><x-bloodtype>23</x-bloodtype>"
          "<x-msn>24</x-msn><x-webapp>25</x-webapp>"),
      own +
          "fields=[0][1][2][][4][5][6][7][8][9][10][11][12][13][14][15][16][17][18][19][20]"
          "[21][22][23][24][25]}");
  EXPECT_EQ(ask("<PHOTO><EXTVAL>u</EXTVAL>" + picture(101) + "</PHOTO>"), own + "photo=png|u|101}");
  EXPECT_EQ(ask("<PHOTO><EXTVAL>u</EXTVAL>" + picture(100) + "</PHOTO>"), own + "photo=|u|0}");
  EXPECT_EQ(ask("<PHOTO xmlns=''>" + picture(200) + "</PHOTO>"), own + "photo=png||200}");
}

TEST_F(AnswersTest, AForgedAnswerLeavesTheRequestWaiting) {
  host_.Post(JCommand::kVCard, VCardOf("b@x"));
  const std::string request = server_.NextStanza();
  const std::string card = "<vCard xmlns='vcard-temp'/>";
  EXPECT_EQ(Describe(Receive("<iq type='result' id='v' from='eve@x'>" + card + "</iq>")), "");
  EXPECT_EQ(Describe(Receive(AnswerTo(request, "result", card))),
            "event 0x4 CVCardOperator{requestId=v jid=b@x}");
}

TEST_F(AnswersTest, ANewRoomIsConfiguredOnceUnderItsLatestName) {
  EnterRoom("First");
  EnterRoom("Den");
  const std::string form_request = CreateRoom("r@c", "<status code='110'/><status code='201'/>");
  EXPECT_THAT(form_request, HasSubstr("muc#owner"));
  EXPECT_EQ(Describe(Receive(AnswerTo(form_request, "error"))), "");
  const std::string form = server_.NextStanza();
  EXPECT_THAT(form, HasSubstr("<value>Den</value>"));
  EXPECT_EQ(Describe(Receive(AnswerTo(form, "result"))),
            "event 0x23 CRoomBaseInfo{roomJid=R@c roomName=Den extra=X}");

  // The room is off the list now, like any that the host never asked for.
  EXPECT_EQ(Describe(Receive(AnswerTo(CreateRoom("r@c", "<status/>"), "result"))), "");
  EXPECT_THAT(Sent(), IsEmpty());
}

TEST_F(AnswersTest, ARefusedConfigurationIsReported) {
  EnterRoom("Den");
  server_.Send(AnswerTo(CreateRoom("r@c", "<status/>"), "result"));
  EXPECT_EQ(Describe(Receive(AnswerTo(server_.NextStanza(), "error"))),
            "failure 0x5 CRoomCfgOperator{roomJid=r@c roomName=Den}");
}

class TimeoutTest : protected WithFakeClock, public AnswersTest {
 protected:
  // What the host is told when that much time passes.
  std::string Wait(int seconds) {
    Sent();
    clock_.Advance(seconds * 1000);
    // The first round trip lets the timer fire, the second lets its tasks run.
    Sent();
    Sent();
    return Describe(Receive(""));
  }
};

TEST_F(TimeoutTest, EachTimedRequestReportsItsCode) {
  const struct {
    int command;
    RefPtr<CProtocolInfo> data;
    int code;
    int seconds = 10;
  } kCases[] = {
      {5, VCardOf(""), 0},
      {4, VCardOf(""), 1},
      {21, MakeRef<CUserTypeOperator>(), 2},
      {6, nullptr, 3},
      {7, Storage(), 4},
      {12, nullptr, 5, 60},
      {14, nullptr, 6},
      {13, BlockList(), 7},
      {40, ToRoom<CRequestRoomCfgOperator>(), 9, 60},
      {23, MakeRef<CServiceOperator>(), 0xb},
      {47, ToRoom<CChangeManagerOperator>(), 0xc},
      {46, ToRoom<CExitGroupOperator>(), 0xd},
      {48, ToRoom<CStopSpeakOperator>(), 0xe},
      {49, ToRoom<CDestroyGroupOperator>(), 0xf},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.command);
    host_->PostCommand(c.command, 0, c.data.get(), 10);
    EXPECT_EQ(Wait(c.seconds - 1), "");
    EXPECT_EQ(Wait(2), Describe(Report{Report::kFailure, 0x17, c.code, 0, c.data}));
  }
}

TEST_F(TimeoutTest, AnUnansweredRoomConfigurationReportsItsCode) {
  EnterRoom("Den");
  server_.Send(AnswerTo(CreateRoom("r@c", "<status/>"), "result"));
  server_.NextStanza();
  EXPECT_EQ(Wait(59), "");
  EXPECT_EQ(Wait(2), "failure 0x17 code 10 CRoomCfgOperator{roomJid=r@c roomName=Den}");
}

TEST_F(TimeoutTest, AMessageThatIsHeldUpIsReportedAndStillSentOnce) {
  host_.SetHook([&](const Report&) { clock_.set_leap(0); });
  clock_.set_leap(2'000);
  host_->PostCommand(JCommand::kMessage, 0, Chat("late").get(), 1);
  EXPECT_EQ(Describe(host_.Next()), "failure 0x17 code 8 CMessageOperator{to=bob@x body=late}");
  EXPECT_THAT(Sent(), testing::ElementsAre(HasSubstr("late")));
}

TEST_F(TimeoutTest, TheOtherRequestsWaitForEver) {
  for (const int command : {8, 9, 20, 22}) {
    host_->PostCommand(command, 0, MakeRef<CRosterItemOperator>().get(), 10);
  }
  host_->PostCommand(39, 0, ToRoom<CQueryRoomOperator>().get(), 10);
  const std::vector<std::string> requests = Sent();
  EXPECT_EQ(Wait(1000), "");
  std::string answers;
  for (const std::string& request : requests) answers += AnswerTo(request, "result");
  EXPECT_EQ(Receive(answers).size(), 5u);
}

}  // namespace
}  // namespace test
