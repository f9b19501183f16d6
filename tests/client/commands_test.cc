// What each command puts on the wire.

#include <regex>
#include <set>

#include "tests/client/host_test.h"
#include "tests/support/stream_splitter.h"

namespace test {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

#define WITH(Class, ...) Make<Class>([](Class& o) { __VA_ARGS__; })

#define MUC "xmlns='http://jabber.org/protocol/muc'"
#define MUC_USER "xmlns='http://jabber.org/protocol/muc#user'"
#define OWNER_QUERY "<query xmlns='http://jabber.org/protocol/muc#owner'"
#define ADMIN_QUERY "<query xmlns='http://jabber.org/protocol/muc#admin'"
#define XHTML_IM "<html xmlns='http://jabber.org/protocol/xhtml-im'>"
#define NO_HISTORY "<x " MUC "><history seconds='0'/></x>"
#define CLIENT_INFO "<priority>0</priority><app_ver>1.0.0.0</app_ver><app_type>test</app_type>"

struct Case {
  int command;
  RefPtr<CProtocolInfo> data;
  std::string stanza;  // With single quotes, and "N" for the number in an id.
};

RefPtr<CRosterItemOperator> Contacts(int mode) {
  CRosterItem item;
  item.m_jid = "b@x", item.m_nick = "N", item.m_groups = {"G", "H"};
  return Make<CRosterItemOperator>([&](auto& o) { o.m_mode = mode, o.add(item); });
}

class CommandsTest : public OnlineHostTest {
 protected:
  void Check(std::initializer_list<Case> cases) {
    const std::regex id_number("( id='[^']*?)[0-9]+'");
    for (const auto& [command, data, stanza] : cases) {
      EXPECT_EQ(host_.Post(command, data), 0);
      std::string sent;
      for (const std::string& next : Sent()) sent += ReplaceAll(next, "\"", "'");
      EXPECT_EQ(std::regex_replace(sent, id_number, "$1N'"), stanza) << "command " << command;
    }
  }
};

TEST_F(CommandsTest, Presence) {
  host_->SetAttribute("app_type", "test");
  Check({
      {27, nullptr, "<presence id='alice_N'><x ext='camera:false'/></presence>"},
      {2, WITH(CStatusOperator, o.m_show = 2, o.m_status = "busy"),
       "<presence id='alice_N'><show>dnd</show><status>busy</status>" CLIENT_INFO "</presence>"},
      {2, nullptr, "<presence id='alice_N'><show>dnd</show>" CLIENT_INFO "</presence>"},
      {27, MakeRef<CReason>(),
       "<presence id='alice_N'><show>dnd</show><x ext='camera:true'/></presence>"},
      {2, WITH(CStatusOperator, o.m_show = 5), "<presence id='alice_N' type='invisible'/>"},
      {27, nullptr, "<presence id='alice_N' type='invisible'><x ext='camera:false'/></presence>"},
      {2, WITH(CStatusOperator, o.m_show = 6), "<presence type='unavailable' id='alice_N'/>"},
      {2, nullptr, "<presence type='unavailable' id='alice_N'/>"},
      {10, WITH(CSubcribeOperator, o.m_to = "b@x", o.m_nick = "N", o.m_message = "Hi"),
       "<presence to='b@x' "
       "type='subscribe'><status><![CDATA[<nick>N</nick><msg>Hi</msg>]]></status></presence>"},
      {11, WITH(CSubcribeOperator, o.m_to = "b@x", o.m_kind = 1),
       "<presence to='b@x' type='subscribed'/>"},
      {16, WITH(CSubcribeOperator, o.m_to = "b@x", o.m_kind = 3),
       "<presence to='b@x' type='unsubscribed'/>"},
      {16, WITH(CSubcribeOperator, o.m_kind = 4), ""},
      {16, WITH(CSubcribeOperator, o.m_kind = -1), ""},
      {17, WITH(CBasicdataOperator, o.m_to = "b@x", o.m_nick = "N", o.m_mood = "M"),
       "<presence to='b@x'><x nick='N' mood='M'/></presence>"},
      {26, nullptr, "<iq id='N' type='get'><ping xmlns='urn:xmpp:ping'/></iq>"},
  });
}

TEST_F(CommandsTest, Messages) {
  Check({
      {18,
       WITH(CMessageOperator, o.m_to = "b@x", o.m_name = "A", o.m_body = "1 < 2", o.m_cc = {"c@x"},
            o.picture_url("u")),
       "<message to='b@x' type='chat' name='A'><addresses "
       "xmlns='http://jabber.org/protocol/address'>"
       "<address type='to' jid='b@x' name='A'/><address type='cc' jid='c@x'/></addresses>"
       "<body>1 &lt; 2</body>" XHTML_IM "<image-url>u</image-url></html></message>"},
      {32, Chat("all"), "<message to='bob@x' type='groupchat' name=''><body>all</body></message>"},
      {19, WITH(CChatStateOperator, o.m_to = "b", o.m_state = 0),
       "<message to='b' type='chat'><composing "
       "xmlns='http://jabber.org/protocol/chatstates'/></message>"},
      {19, WITH(CChatStateOperator, o.m_to = "b", o.m_state = 1),
       "<message to='b' type='chat'><paused "
       "xmlns='http://jabber.org/protocol/chatstates'/></message>"},
      {19, WITH(CChatStateOperator, o.m_to = "b", o.m_state = 2),
       "<message to='b' type='headline'><attention xmlns='urn:xmpp:attention:0'/></message>"},
      {19, WITH(CChatStateOperator, o.m_state = 3), ""},
      {29,
       WITH(SOffLineFileOperator, o.m_to = "b", o.m_body = "B", o.m_fileId = "I", o.m_blocks = 3),
       "<message to='b' type='chat'><body>B</body>" XHTML_IM "<offline-fileinfo>&lt;![CDATA["
       "&lt;fileid&gt;I&lt;/fileid&gt;&lt;filename&gt;&lt;/filename&gt;&lt;fileurl&gt;&lt;/"
       "fileurl&gt;"
       "&lt;token&gt;&lt;/token&gt;&lt;blocks&gt;3&lt;/blocks&gt;]]&gt;</offline-fileinfo></html></"
       "message>"},
      {30, WITH(CBexVoiceOperator, o.m_to = "b", o.m_channel = "7", o.m_result = 1),
       "<message to='b'><x xmlns='jabber:x:tamumsg' type='accept'><field value='channel'>"
       "<value>7</value></field></x></message>"},
      {31, WITH(CComunitryOperator, o.m_to = "b", o.m_channel = "7", o.m_groupName = "G"),
       "<message to='b'><x xmlns='jabber:x:tamugroup' type='invite'><field value='channel'>"
       "<value>7</value></field><field value='groupname'><value>G</value></field></x></message>"},
      {56, WITH(CSendSurveyOperator, o.m_to = "b", o.m_topic = "T", o.m_url = "U"),
       "<message to='b' type='headline'><survey xmlns='wq:surveymsg'><topic>T</topic><url>U</url>"
       "</survey></message>"},
  });
}

TEST_F(CommandsTest, RosterAndAccount) {
  const std::string set_contact =
      "<iq type='set' id='alice_N'><query xmlns='jabber:iq:roster'><item name='' nick='N' "
      "jid='b@x'>"
      "<group>G</group><group>H</group></item></query></iq>";
  Check({
      {12, nullptr, "<iq type='get' id='alice_N'><query xmlns='jabber:iq:roster'/></iq>"},
      {8, Contacts(1),
       "<iq type='set' id='alice_N'><query xmlns='jabber:iq:roster'>"
       "<item subscription='remove' jid='b@x'/></query></iq>"},
      {9, Contacts(2), set_contact},
      {20, Contacts(4), set_contact},
      {24, WITH(CDelGroupOperator, o.m_group = "G"),
       "<iq id='alice_N' type='set'><query xmlns='dova:rostergroup'><item action='delete' "
       "name='G'/></query></iq>"},
      {25, WITH(CRenameGroupOperator, o.m_oldName = "G", o.m_newName = "H"),
       "<iq id='alice_N' type='set'><query xmlns='dova:rostergroup'>"
       "<item action='update' name='G' newname='H'/></query></iq>"},
      {4, nullptr,
       "<iq type='get' id='alice_N'><vCard "
       "xmlns='vcard-temp'><PHOTO><EXTVAL/></PHOTO></vCard></iq>"},
      {4, WITH(CVCardOperator, o.m_jid = "b@x", o.m_requestId = "mine", o.m_fullRequest = true),
       "<iq type='get' to='b@x' id='mine'><vCard xmlns='vcard-temp'/></iq>"},
      {5,
       WITH(CVCardOperator, o.m_jid = "a@x", o.m_fields[1] = "Alice", o.m_photo.SetData("abc", 3),
            o.m_photo.m_unchanged = false),
       "<iq type='set' id='alice_N'><vCard "
       "xmlns='vcard-temp'><JABBERID>a@x</JABBERID><FN>Alice</FN>"
       "<NICKNAME/><PHOTO><BINVAL>YWJj</BINVAL></PHOTO><x-mood/><EMAIL><USERID/></EMAIL><BDAY/>"
       "<ADR><HOME/><CTRY/><REGION/><LOCALITY/><STREET/><PCODE/></ADR><TEL><CELL/><NUMBER/></TEL>"
       "<TEL><VOICE/><NUMBER/></TEL><URL/><DESC/><x-gender/><x-occupation/><x-interest/"
       "><x-marriage/>"
       "<x-degree/><x-stature/><x-weight/><x-bloodtype/><x-msn/><x-webapp/></vCard></iq>"},
      {6, nullptr,
       "<iq type='get' id='alice_N'><query xmlns='jabber:iq:private'><tamu-bex "
       "xmlns='bex:private'/></query></iq>"},
      {7,
       WITH(CPrivateOperator, o.m_items.emplace_back().m_name = "k",
            o.m_items.back().m_value = "v"),
       "<iq type='set' id='alice_N'><query xmlns='jabber:iq:private'><tamu-bex xmlns='bex:private'>"
       "<k>v</k></tamu-bex></query></iq>"},
      {14, nullptr, "<iq type='get' id='alice_N'><query xmlns='dova:privacy'/></iq>"},
      {13, WITH(CPrivacyOperator, o.m_block = {"eve"}),
       "<iq type='set' id='alice_N' from='alice@example.org/home'><block xmlns='urn:xmpp:blocking'>"
       "<item jid='eve'/></block></iq>"},
      {21,
       WITH(CUserTypeOperator, o.m_account = "7",
            o.m_condition = TProtocolBase::eUseCondition::kByUserId),
       "<iq id='alice_N' type='get'><query xmlns='dova:finduser'><cond uid='7'/></query></iq>"},
      {22, Contacts(0),
       "<iq id='alice_N' type='get'><query xmlns='dova:userprotype'><item "
       "jid='b@x'/></query></iq>"},
      {23, WITH(CServiceOperator, o.m_jid = "b@x"),
       "<iq type='get' id='alice_N'><query xmlns='dova:userxinfo'><item jid='b@x'/></query></iq>"},
  });
}

TEST_F(CommandsTest, Rooms) {
  const auto invitation = WITH(CInviteOperator, o.m_to = "r@c", o.m_jid = "b", o.m_reason = "R");
  const auto member = WITH(CRoomMemberInfo, o.m_roomJid = "r@c", o.m_roomNick = "me", o.m_show = 1,
                           o.m_status = "S", o.m_nick = "N", o.m_avatar = "A");
  const std::string presence = "<presence id='alice@example.org/home_N' to='r@c/me'";
  Check({
      {35, WITH(CCreateRoomOperator, o.m_roomJid = "r@c", o.m_nick = "me"),
       presence + ">" NO_HISTORY "</presence>"},
      {36, member,
       presence + "><show>away</show><x nick='N' "
                  "avatar='A'/><status>S</status><priority>0</priority>" NO_HISTORY "</presence>"},
      {37, member, presence + " type='unavailable'>" NO_HISTORY "</presence>"},
      {28, WITH(CAudioNotifyOperator, o.m_text = "r@c", o.m_code = 2),
       "<presence to='r@c'><x muc='join'/></presence>"},
      {28, WITH(CServiceOperator, o.m_jid = "\"/><iq a=\"&"),
       "<presence to='&quot;/&gt;&lt;iq a=&quot;&amp;'><x muc='none'/></presence>"},
      {33, invitation,
       "<message to='r@c'><x " MUC_USER
       "><invite to='b'><reason>R</reason></invite></x><x chattype='0'/></message>"},
      {34, invitation,
       "<message to='r@c'><x " MUC_USER
       "><decline to='b'><reason>R</reason></decline></x></message>"},
      {38, WITH(CKickOperator, o.m_to = "r@c", o.m_nick = "N", o.m_reason = "R"),
       "<iq id='alice_N' to='r@c' type='set'>" ADMIN_QUERY
       "><item nick='N' role='none'><reason>R</reason></item></query></iq>"},
      {39, WITH(CQueryRoomOperator, o.m_to = "r@c"),
       "<iq id='alice_N' to='r@c' type='get'><query "
       "xmlns='http://jabber.org/protocol/disco#info'/></iq>"},
      {40, WITH(CRequestRoomCfgOperator, o.m_to = "r@c"),
       "<iq id='alice_N' to='r@c' type='get'>" OWNER_QUERY "/></iq>"},
  });
}

TEST_F(CommandsTest, Groups) {
  const std::string introduction =
      "<reason>&lt;![CDATA[&lt;nick&gt;N&lt;/nick&gt;&lt;avatar&gt;&lt;/avatar&gt;"
      "&lt;mood&gt;&lt;/mood&gt;&lt;msg&gt;&lt;/msg&gt;]]&gt;</reason></item></x></message>";
  const auto leaving = WITH(CExitGroupOperator, o.m_to = "g@c", o.m_jid = "b", o.m_reason = "R");
  Check({
      {41, WITH(CRequisitionOperator, o.m_to = "g@c", o.m_nick = "N", o.m_password = "P"),
       "<message to='g@c' type='normal'><x xmlns='dova:group'><item type='subscribe' pwd='P'>" +
           introduction},
      {42,
       WITH(CAuthorizeOperator, o.m_to = "g@c", o.m_applicant = "b", o.m_nick = "N",
            o.m_result = 1),
       "<message to='g@c' type='normal'><x xmlns='dova:group'><item to='b' type='subscribed'>" +
           introduction},
      {43, WITH(CJoinGroupOperator, o.m_to = "g@c", o.m_joinMode = 1, o.m_auth = "b"),
       "<presence to='g@c'><x " MUC
       "/><x xmlns='dova:group' inviter='b' type='invite'/></presence>"},
      {44,
       WITH(CInviteJoinGroupOperator, o.m_to = "g@c", o.m_reason = "R", o.m_chatType = 5,
            o.AddJid("b")),
       "<message to='g@c'><x " MUC_USER "><invite to='b'><reason>R</reason></invite></x>"
       "<x xmlns='dova:group' chattype='1'/></message>"},
      {45, leaving,
       "<presence to='g@c' type='unavailable'><x xmlns='dova:group' type='exit'/></presence>"},
      {46, leaving,
       "<iq to='g@c' id='alice_N' type='set'>" ADMIN_QUERY
       "><item jid='b' affiliation='none'><reason>R</reason></item></query></iq>"},
      {47,
       WITH(CChangeManagerOperator, o.m_to = "g@c", o.m_jid = "b", o.m_role = 2, o.m_reason = "R"),
       "<iq to='g@c' id='alice_N' type='set'>" OWNER_QUERY
       "><item affiliation='admin' jid='b'/><reason>R</reason></query></iq>"},
      {48,
       WITH(CStopSpeakOperator, o.m_from = "me", o.m_to = "g@c", o.m_nick = "N",
            o.m_role = TProtocolBase::eRole::kVisitor),
       "<iq from='me' to='g@c' id='alice_N' type='set'>" ADMIN_QUERY
       "><item nick='N' role='visitor'/><reason/></query></iq>"},
      {49, WITH(CDestroyGroupOperator, o.m_to = "g@c", o.m_jid = "h@c", o.m_reason = "R"),
       "<iq to='g@c' id='alice_N' type='set'>" OWNER_QUERY
       "><destroy jid='h@c'><reason>R</reason></destroy></query></iq>"},
      {50, WITH(CIMGroupStatusOperator, o.m_to = "g@c", o.m_show = 3),
       "<presence to='g@c'><x " MUC "/><show>xa</show></presence>"},
      {51, WITH(CForceAppendOperator, o.m_to = "g@c", o.AddJid("b")),
       "<presence to='g@c'><x " MUC
       "/><x xmlns='dova:group' type='pull'><item jid='b'/></x></presence>"},
      {52, WITH(CPropertyIMGroupOperator, o.m_to = "g@c", o.m_property = 12),
       "<iq to='g@c' id='alice_N' type='set'>" OWNER_QUERY
       "><x xmlns='jabber:x:data' type='submit'>"
       "<field var='FORM_TYPE' "
       "type='hidden'><value>http://jabber.org/protocol/muc#roomconfig</value>"
       "</field></x></query><x xmlns='dova:group' CHANGE_PROPERTY='12' type='serverupdate'/></iq>"},
      {53, WITH(CPropertyMemberOperator, o.m_to = "g@c", o.m_jid = "b"),
       "<presence to='g@c'><x " MUC
       "/><x xmlns='dova:group' type='userupdate' jid='b'/></presence>"},
  });
}

TEST_F(CommandsTest, AMissingOrForeignObjectCountsAsNone) {
  CReason foreign;
  const std::set<int> unknown = {-1, 0, 1, 3, 15, 54, 55, 58};
  const std::set<int> needing_none = {2, 4, 6, 12, 14, 22, 26, 27};
  for (CProtocolInfo* data :
       {static_cast<CProtocolInfo*>(nullptr), static_cast<CProtocolInfo*>(&foreign)}) {
    foreign.m_refCount = 2;
    for (int command = -1; command <= 58; ++command) {
      EXPECT_EQ(host_->ExecuteCommand(command, 0, data, 0), unknown.count(command) ? -1 : 0)
          << command;
      EXPECT_EQ(Sent().size(), needing_none.count(command)) << command;
    }
  }
  EXPECT_EQ(foreign.m_refCount, 1u) << "only the custom IQ takes a reference";

  EXPECT_EQ(host_->PostCommand(5, 1, MakeRef<CVCardOperator>().get(), 0), 0);
  EXPECT_EQ(host_.Post(3), 0);
  EXPECT_THAT(Sent(), IsEmpty());
}

TEST_F(CommandsTest, AStorageNameThatIsNoXmlNameFails) {
  for (const char* name : {"", "1st", "a b", "a:b", "a/><b", "a b='c'", "\xFF"}) {
    const auto values = MakeRef<CPrivateOperator>();
    values->m_items.emplace_back().m_name = "good";
    values->m_items.emplace_back().m_name = name;
    host_.Post(JCommand::kWriteStorage, values);
    EXPECT_THAT(Sent(), IsEmpty()) << name;
    EXPECT_EQ(Describe(host_.Take()), "failure 0x7 " + Describe(*values));
  }
  host_.Post(JCommand::kWriteStorage,
             WITH(CPrivateOperator, o.m_items.emplace_back().m_name = "_\xC3\xA9-1.x"));
  EXPECT_EQ(Sent().size(), 1u);
}

TEST_F(CommandsTest, ACopiedObjectIsTheHostsAgainAndASharedOneOutlivesItsReference) {
  host_.SetHook([&](const Report&) {
    // No task runs before this callback returns.
    CMessageOperator message;
    message.m_body = "original";
    host_->ExecuteCommand(JCommand::kMessage, 0, &message, 0);
    message.m_body = "changed";
    host_->ExecuteCommand(JCommand::kVoiceChannel, 0,
                          WITH(CBexVoiceOperator, o.m_channel = "kept").get(), 0);
  });
  Receive("");
  host_.SetHook(nullptr);
  EXPECT_THAT(Sent(), ElementsAre(HasSubstr("original"), HasSubstr("kept")));
}

TEST_F(CommandsTest, PostedCommandsKeepTheirOrder) {
  host_.SetHook([&](const Report&) {
    for (const int command : {JCommand::kSetStatus, JCommand::kCameraPresence}) host_.Post(command);
  });
  Receive("");
  host_.SetHook(nullptr);
  EXPECT_THAT(Sent(), ElementsAre(HasSubstr("app_ver"), HasSubstr("camera")));
}

TEST_F(CommandsTest, ExecutedCommandsKeepTheirOrderAndTheHostMayReuseItsContacts) {
  const auto contacts = Contacts(CRosterItemOperator::kSet);
  for (int round = 0; round < 200; ++round) {
    const std::string name = "name" + std::to_string(round);
    contacts->m_items.front()->m_name = name;
    host_->ExecuteCommand(JCommand::kUpdateContact, 0, contacts.get(), 0);
    contacts->m_items.front()->m_name = "reused";
    host_->ExecuteCommand(JCommand::kPing, 0, nullptr, 0);
    ASSERT_THAT(Sent(), ElementsAre(HasSubstr(name), HasSubstr("ping")));
  }
}

TEST_F(CommandsTest, ACustomIqAlwaysConsumesOneReference) {
  const auto request = MakeRef<CCustomIqOperator>();
  const auto send = [&](const char* payload, bool raw) {
    request->m_payload = payload, request->m_raw = raw;
    request->AddRef();
    host_.Post(JCommand::kCustomIq, request);
    return Sent();
  };
  const char* const iq = "<iq xmlns='jabber:client'   id='1'></iq>";
  EXPECT_THAT(send(iq, /*raw=*/true), ElementsAre(iq));
  EXPECT_THAT(send(iq, /*raw=*/false), ElementsAre("<iq xmlns=\"jabber:client\" id=\"1\"/>"));
  EXPECT_THAT(send("<iq", /*raw=*/false), IsEmpty());
  EXPECT_THAT(send("", /*raw=*/true), IsEmpty());
  EXPECT_EQ(request->m_refCount, 1u);

  host_.LogOut();
  request->AddRef(), request->AddRef();
  EXPECT_EQ(host_.Post(JCommand::kCustomIq, request), -1);
  EXPECT_EQ(host_->ExecuteCommand(JCommand::kCustomIq, 0, request.get(), 0), -1);
  EXPECT_EQ(request->m_refCount, 1u);
}

// A stanza written without a namespace belongs to the stream, and the server must not read it as
// one in none.
TEST_F(CommandsTest, ACustomStanzaWithoutANamespaceGoesOutInTheStreams) {
  const struct {
    const char* payload;
    const char* sent;
  } kCases[] = {
      {"<iq type='get' to='example.org' id='d1'><query "
       "xmlns='http://jabber.org/protocol/disco#info'/></iq>",
       "<iq type=\"get\" to=\"example.org\" id=\"d1\"><query "
       "xmlns=\"http://jabber.org/protocol/disco#info\"/></iq>"},
      {"<message to='b@x'><body>hi</body><x xmlns='jabber:x:data'><field/></x></message>",
       "<message to=\"b@x\"><body>hi</body><x xmlns=\"jabber:x:data\"><field/></x></message>"},
      {"<presence>a<status>s</status>b</presence>", "<presence>a<status>s</status>b</presence>"},
      {"<c:iq xmlns:c='jabber:client' id='2'/>", "<iq xmlns:c=\"jabber:client\" id=\"2\"/>"},
      {"<query xmlns='x'><iq/></query>", "<query xmlns=\"x\"><iq/></query>"},
      {"<other id='3'><iq/></other>", "<other id=\"3\" xmlns=\"\"><iq/></other>"},
  };
  for (const auto& c : kCases) {
    const auto request = MakeRef<CCustomIqOperator>(c.payload);
    request->AddRef();
    host_.Post(JCommand::kCustomIq, request);
    EXPECT_THAT(Sent(), ElementsAre(c.sent)) << c.payload;
  }
}

TEST_F(CommandsTest, ACustomIqThatTheEndOfTheStreamOvertakesStillConsumesItsReference) {
  const auto request = MakeRef<CCustomIqOperator>("<iq type='get' id='late'/>");
  host_.SetHook([&](const Report& report) {
    if (report.number != JEvent::kMessage) return;
    request->AddRef();
    EXPECT_EQ(host_.Post(JCommand::kCustomIq, request), 0);
  });
  // The stream ends in the same read, before the queued command runs.
  server_.Send("<message type='chat' from='b@x'><body>hi</body></message></stream:stream>");
  host_.AwaitState(JState::kClosed);
  host_.SetHook(nullptr);
  // Once this returns, the queue has been served up to the log-out.
  host_->Signout();
  EXPECT_EQ(request->m_refCount, 1u);
  for (const std::string& stanza : server_.TakeStanzas())
    EXPECT_THAT(stanza, Not(HasSubstr("late")));
}

}  // namespace
}  // namespace test
