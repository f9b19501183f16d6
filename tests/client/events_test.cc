// What the host is told about stanzas that nobody asked for.

#include <regex>

#include "client/constants.h"
#include "client/disco_info.h"
#include "client/network.h"
#include "client/parse/message.h"
#include "client/plugin.h"
#include "tests/client/host_test.h"

namespace test {
namespace {

// Logs a client in to a scripted server, feeds it raw stanzas and compares what the recording host
// was told, as text, with the expected text. Most tests hand a table of rows to one helper, which
// sends a row, waits for a marker presence to come through and describes the reports before it.
// The rows of a test share one connection, so joined rooms, discovered services and sent presences
// carry over from earlier steps. Stanzas caused by posted commands have to be drained before a
// test can say that nothing else was sent.
#define MUC "<x xmlns='http://jabber.org/protocol/muc'/>"
// Only the start tag: each use adds its own children and the closing tag, as with the html element
// below.
#define MUC_USER "<x xmlns='http://jabber.org/protocol/muc#user'>"
#define XHTML_IM "<html xmlns='http://jabber.org/protocol/xhtml-im'>"
#define CHAT_STATES "xmlns='http://jabber.org/protocol/chatstates'"
// The inner markup is escaped, so the XML parser yields one text that still contains the CDATA
// wrapper and tags such as nick as plain characters. The client has to unwrap and search that text
// itself. The closing bracket is escaped too, because XML forbids a bare "]]>" in character data.
#define INTRODUCTION                                                                     \
  "<reason>&lt;![CDATA[&lt;nick>N&lt;/nick>&lt;avatar>A&lt;/avatar>&lt;mood>M&lt;/mood>" \
  "&lt;msg>Hi&lt;/msg>]]&gt;</reason>"
// A complete element, unlike the macro it starts with. In the expected texts its admin affiliation
// appears as 2 and its visitor role as 3.
#define OCCUPANT MUC_USER "<item jid='bob@x' affiliation='admin' role='visitor'/></x>"

// One table row. The second text covers the whole outcome: several reports are joined by "; " and
// an empty text means that the stanza must cause no report.
struct Case {
  std::string stanza;
  std::string reports;
};

// Each test gets a new fixture, so the login is repeated and nothing carries over from one test to
// the next.
class EventsTest : public OnlineHostTest {
 protected:
  // Rows run in order on the same connection. An empty expectation needs no timeout, since Receive
  // returns once the marker sent behind the stanza has been reported. A mismatch prints its stanza
  // and the remaining rows still run.
  void Check(std::initializer_list<Case> cases) {
    for (const auto& [stanza, reports] : cases) {
      EXPECT_EQ(Describe(Receive(stanza)), reports) << stanza;
    }
  }

  // The cast is not checked at run time, so it holds only while the host's network object really
  // is a CJNetWork.
  client::CJNetWork& network() { return *static_cast<client::CJNetWork*>(host_.network()); }

  // Injects a finished discovery result instead of playing the query and its answer through the
  // server.
  void Discover(const std::string& jid, const std::string& category,
                std::vector<std::string> features = {}) {
    auto service = std::make_unique<client::DiscoInfoResult>();
    service->jid = jid;
    // The wanted category comes second, so a service is recognised only if the client looks past
    // the first identity.
    service->identities = {{"gateway", "", "msn"}, {category, "News", category}};
    service->features = std::move(features);
    // The result is handed over to the network's own thread. The Sent() after it waits for a
    // marker command posted later, and discards whatever the client sent meanwhile.
    network().thread().Post(&network(), client::CJNetWork::kServiceDiscovered, std::move(service));
    Sent();
  }
};

// Fields at their default are not printed, which is why a chat message shows no type while
// groupchat shows 2. A message with no type is treated like a normal one, type 7. If such a
// message or a headline has a subject, the sender is left out of the report; without a subject it
// is kept. A survey adds a second report of type 8, but only when it has content: the empty one
// leaves just the notice.
TEST_F(EventsTest, Messages) {
  // Of the chat states only a live paused in a chat is reported. Composing, a paused with a delay
  // mark and a paused in a groupchat are dropped, as are attention in a headline and a message of
  // type error. A picinfo without its numbers reads them as 0.
  Check({
      {"<message from='bob@x/r' to='me' type='chat' name='Bob'><body>1 &lt; 2</body>"
       "<x xmlns='jabber:x:delay' stamp='2020'/></message>",
       "event 0x12 CMessageOperator{from=bob@x/r to=me body=1 < 2 stamp=2020 name=Bob}"},
      {"<message from='room@c/bob' type='groupchat'><body>all</body></message>",
       "event 0x20 CMessageOperator{type=2 from=room@c/bob body=all}"},
      {"<message type='chat'><body/>" XHTML_IM
       "<div xmlns='qz:font' size='9'/><image-url>u</image-url>"
       "<body xmlns='http://www.w3.org/1999/xhtml'><img xmlns='wqs:screenshot' src='s' "
       "from='f'/></body>"
       "<picinfo type='1' lStart='-2' lEnd='12345678' value='a'/><picinfo "
       "value='b'/></html></message>",
       "event 0x12 CMessageOperator{hasImage=1 values=[imconfig:<div xmlns=\"qz:font\" "
       "size=\"9\"/>]"
       "[img-from:f][img-src:s][picurl:u] picInfos=[1:-2:12345678:a][0:0:0:b]}"},
      {"<message from='x' type='headline'><subject>S</subject><body>B</body>"
       "<survey xmlns='wq:surveymsg'><topic>T</topic><url>U</url></survey></message>",
       "event 0x12 CMessageOperator{type=7 body=B subject=S}; "
       "event 0x12 CMessageOperator{type=8 surveyTopic=T surveyUrl=U}"},
      {"<message from='x' type='normal'><subject>S</subject><survey "
       "xmlns='wq:surveymsg'/></message>",
       "event 0x12 CMessageOperator{type=7 subject=S normalNotice=1}"},
      {"<message from='x' type='normal'><body>B</body></message>",
       "event 0x12 CMessageOperator{type=7 from=x body=B}"},
      {"<message from='b' to='me' type='chat'><paused " CHAT_STATES "/></message>",
       "event 0x13 CChatStateOperator{from=b to=me state=1}"},
      {"<message type='chat'><composing " CHAT_STATES "/></message>", ""},
      {"<message type='chat'><paused " CHAT_STATES "/><x xmlns='jabber:x:delay'/></message>", ""},
      {"<message type='groupchat'><paused " CHAT_STATES "/></message>", ""},
      {"<message type='headline'><attention xmlns='urn:xmpp:attention:0'/></message>", ""},
      {"<message type='error'><body>B</body><x xmlns='jabber:x:tamumsg'/></message>", ""},
      {"<message from='x'><body>no type</body></message>",
       "event 0x12 CMessageOperator{type=7 from=x body=no type}"},
      {"<message><subject>S</subject><body>B</body></message>",
       "event 0x12 CMessageOperator{type=7 body=B subject=S normalNotice=1}"},
  });
}

// Servers mark what they stored with the newer element only; the host sees one form of stamp.
TEST_F(EventsTest, StampsOfEitherKind) {
  // Takes the marks as one string, so that a row can place both kinds in either order.
  const auto delayed = [](const std::string& marks) {
    return "<message type='chat'><body>B</body>" + marks + "</message>";
  };
  // An empty stamp equals the default, so the field vanishes from the expected text instead of
  // being printed empty.
  const auto stamped = [](const std::string& stamp) {
    return "event 0x12 CMessageOperator{body=B" + (stamp.empty() ? "" : " stamp=" + stamp) + "}";
  };
  // Already in the form that the host sees, so it passes through unchanged.
  const std::string old_mark = "<x xmlns='jabber:x:delay' stamp='20021009T23:00:00'/>";
  const auto new_mark = [](const std::string& stamp) {
    return "<delay xmlns='urn:xmpp:delay' from='x' stamp='" + stamp + "'/>";
  };
  // Newer stamps are converted to UTC, and lose their dashes and fractions. 23:30 on 31 December
  // at -01:15 becomes 00:45 on 1 January of the next year, and 01:00 on 1 March 2024 at +02:00
  // becomes 23:00 on 29 February. A stamp without a zone, in another format or with month 13 gives
  // none, but the message still arrives. With both marks the old one wins in either order. The
  // last row shows that the newer mark also makes a chat state stale.
  Check({
      {delayed(new_mark("2026-12-29T12:34:56Z")), stamped("20261229T12:34:56")},
      {delayed(new_mark("2026-12-29T12:34:56.123456Z")), stamped("20261229T12:34:56")},
      {delayed(new_mark("2026-12-31T23:30:00-01:15")), stamped("20270101T00:45:00")},
      {delayed(new_mark("2024-03-01T01:00:00+02:00")), stamped("20240229T23:00:00")},
      {delayed(new_mark("2026-12-29T12:34:56")), stamped("")},
      {delayed(new_mark("29.12.2026 12:34")), stamped("")},
      {delayed(new_mark("2026-13-29T12:34:56Z")), stamped("")},
      {delayed(new_mark("2026-12-29T12:34:56Z") + old_mark), stamped("20021009T23:00:00")},
      {delayed(old_mark + new_mark("2026-12-29T12:34:56Z")), stamped("20021009T23:00:00")},
      {"<message from='b' type='chat'><paused " CHAT_STATES "/>" +
           new_mark("2026-12-29T12:00:00Z") + "</message>",
       ""},
  });
}

// The type of the extension becomes a result, 1 for accept and 2 for deny, and a missing type
// leaves the default. In the destroyed room's address the split is at the first slash, so g@c/n/m
// gives the room g@c and the resource n/m.
TEST_F(EventsTest, SpecialMessages) {
  // A file text whose closing fileid tag precedes the opening one yields no id, yet its token is
  // still read. An unsubscribed item is reported with defaults even though its reason holds a
  // nick. The chattype is found on an x element with no namespace of its own as well as on a
  // dova:group one. A chat with an empty room element stays an ordinary message.
  Check({
      {"<message from='b' to='me'><x xmlns='jabber:x:tamumsg' type='deny'><field><value>7</value>"
       "</field></x></message>",
       "event 0x1e CBexVoiceOperator{from=b to=me channel=7 result=2}"},
      {"<message from='b'><x xmlns='jabber:x:tamugroup' "
       "type='accept'><field><value>7</value></field>"
       "<field><value>G</value></field></x></message>",
       "event 0x1f CComunitryOperator{from=b channel=7 groupName=G result=1}"},
      {"<message><x xmlns='jabber:x:tamugroup'/></message>", "event 0x1f CComunitryOperator{}"},
      {"<message from='b' type='chat'><body>B</body>" XHTML_IM "<offline-fileinfo><![CDATA["
       "<fileid>I</fileid><filename>N</filename><fileurl>U</fileurl><token>T</token>"
       "<blocks>3</blocks>]]></offline-fileinfo></html></message>",
       "event 0x1d SOffLineFileOperator{from=b body=B fileId=I fileName=N fileUrl=U token=T "
       "blocks=3}"},
      {"<message>" XHTML_IM "<offline-fileinfo><![CDATA[</fileid><fileid>leak<token>T</token>]]>"
       "</offline-fileinfo></html></message>",
       "event 0x1d SOffLineFileOperator{token=T}"},
      {"<message from='g@c/n/m' to='me'>" MUC_USER
       "<destroy jid='new@c'><reason>R</reason></destroy>"
       "</x></message>",
       "event 0x31 CDestroyGroupOperator{from=g@c to=me jid=new@c reason=R resource=n/m}"},
      {"<message from='g@c'><x xmlns='dova:group'><item type='subscribe' from='b'>" INTRODUCTION
       "</item></x></message>",
       "event 0x29 CRequisitionOperator{from=g@c applicant=b nick=N avatar=A mood=M message=Hi}"},
      {"<message><x xmlns='dova:group'><item type='subscribed' from='b'>" INTRODUCTION
       "</item></x></message>",
       "event 0x2a CAuthorizeOperator{applicant=b result=1 nick=N avatar=A mood=M message=Hi}"},
      {"<message><x xmlns='dova:group'><item type='unsubscribed'><reason>&lt;nick>N&lt;/nick>"
       "</reason></item></x></message>",
       "event 0x2a CAuthorizeOperator{}"},
      {"<message from='r@c'>" MUC_USER "<invite from='b'><reason>R</reason></invite>"
       "<password>P</password></x><x xmlns='' chattype='4'/></message>",
       "event 0x21 CInviteOperator{from=r@c jid=b reason=R password=P chatType=4}"},
      {"<message>" MUC_USER "<invite/></x><x chattype='5'/></message>",
       "event 0x21 CInviteOperator{chatType=5}"},
      {"<message>" MUC_USER "<decline from='b'/></x><x xmlns='dova:group' chattype='1'/></message>",
       "event 0x22 CInviteOperator{jid=b chatType=1}"},
      {"<message type='groupchat'><body>B</body>" MUC_USER "<status code='100'/></x></message>",
       ""},
      {"<message from='r@c/Bob' type='chat'><body>B</body>" MUC_USER "</x></message>",
       "event 0x12 CMessageOperator{from=r@c/Bob body=B}"},
  });
}

// A presence without a known show value counts as available, 0, and an unavailable one is reported
// without status or show. Profile attributes on an x element make a second report. A subscription
// takes its nick from the tagged text in the status, so the nick attribute beside it is ignored.
TEST_F(EventsTest, Presence) {
  const auto with_status = [](const std::string& text) {
    return "<presence><status>" + text + "</status></presence>";
  };
  // One byte short of the 300 at which a status is cut. Adding "bc" keeps the b, the 300th byte.
  // The two-byte character would straddle the limit, so it is dropped whole and 299 bytes remain,
  // leaving valid UTF-8.
  const std::string text(299, 'a');
  Check({
      {"<presence from='b@x/r'><show>dnd</show><status>S</status><app_ver>1.2</app_ver>"
       "<app_type>pc</app_type><x xmlns='wqs:local'><ip>10.0.0.1</ip></x></presence>",
       "event 0xf CStatusOperator{jid=b@x/r status=S localAddress=10.0.0.1 appVersion=1.2 "
       "appType=pc show=2}"},
      {"<presence><show>away</show></presence>", "event 0xf CStatusOperator{show=1}"},
      {"<presence><show>xa</show></presence>", "event 0xf CStatusOperator{show=3}"},
      {"<presence><show>chat</show></presence>", "event 0xf CStatusOperator{show=4}"},
      {"<presence type='probe'><show>odd</show></presence>", "event 0xf CStatusOperator{show=0}"},
      {"<presence type='invisible'/>", "event 0xf CStatusOperator{show=5}"},
      {with_status(text + "bc"), "event 0xf CStatusOperator{status=" + text + "b show=0}"},
      {with_status(text + "\xC3\xA9"), "event 0xf CStatusOperator{status=" + text + " show=0}"},
      {"<presence from='b' to='me' type='unavailable'><status>S</status>"
       "<x nick='' avatar='A' mood='M' productstatus='P' ext='E'/>"
       "<x xmlns='vcard-temp:x:update'><photo>H</photo></x></presence>",
       "event 0xf CStatusOperator{jid=b}; event 0x11 CBasicdataOperator{from=b to=me avatar=A "
       "mood=M photoHash=H ext=E productStatus=P present=14860}"},
      {"<presence type='error'><x nick='N'/></presence>",
       "failure 0x4 CStatusOperator{jid=alice@example.org/home show=0}; "
       "event 0x11 CBasicdataOperator{nick=N present=4}"},
      {"<presence from='b' type='error'><x other='1'/><x xmlns='vcard-temp:x:update'/></presence>",
       ""},
      {"<presence from='b' to='me' type='subscribe'><status><![CDATA[<msg>Hi</msg><mood>M</mood>"
       "<avatar>A</avatar><nick>N</nick>]]></status><x nick='ignored'/></presence>",
       "event 0x10 CSubcribeOperator{message=Hi from=b to=me nick=N avatar=A mood=M}"},
      {"<presence type='subscribed'><status>plain</status></presence>",
       "event 0x10 CSubcribeOperator{kind=1}"},
      {"<presence type='unsubscribe'><status><![CDATA[</msg><msg>leak]]></status></presence>",
       "event 0x10 CSubcribeOperator{kind=2}"},
      {"<presence type='unsubscribed'/>", "event 0x10 CSubcribeOperator{kind=3}"},
  });
}

// A server answers a presence that it refuses with an error, as some do for the invisible one, and
// only the own account and its server speak for the own presence.
TEST_F(EventsTest, ARefusedPresenceOfOursIsReported) {
  // Starts in the middle of a start tag: the caller writes "<presence", an optional from and a
  // space in front of it.
  const std::string refusal =
      "type='error'><error type='modify'><bad-request "
      "xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error></presence>";
  // The senders that count as our own side: none at all, the bare account, the full address and
  // the server's domain.
  const std::string senders[] = {"", " from='alice@example.org'", " from='alice@example.org/home'",
                                 " from='example.org'"};
  // Runs through the show values as consecutive integers and picks the sender by remainder, so
  // show 5 is refused by entry 1, the bare account.
  for (int show = JShow::kAvailable; show <= JShow::kNone; ++show) {
    host_.Post(JCommand::kSetStatus,
               Make<CStatusOperator>([&](auto& o) { o.m_show = show, o.m_status = "S"; }));
    // Stops the test unless exactly one presence went out, since the refusal below has to answer
    // that one.
    ASSERT_THAT(Sent(), testing::ElementsAre(testing::StartsWith("<presence")));
    const std::string& from = senders[show % std::size(senders)];
    // This refusal carries no id, so the client has to attribute it to the presence it sent last.
    const std::vector<Report> reports = Receive("<presence" + from + " " + refusal);
    ASSERT_EQ(reports.size(), 1u) << Describe(reports);
    EXPECT_EQ(reports[0].Title(), "failure 0x4");
    // The report names our own full address, whichever sender the refusal came from.
    EXPECT_EQ(reports[0].As<CStatusOperator>().m_jid, "alice@example.org/home") << from;
    EXPECT_EQ(reports[0].As<CStatusOperator>().m_show, show);
  }
  // A camera presence repeats the current show but not the status text. The loop ended at kNone,
  // which Describe leaves out as the default, so only the address remains.
  host_.Post(JCommand::kCameraPresence);
  Sent();
  EXPECT_EQ(Describe(Receive("<presence " + refusal)),
            "failure 0x4 CStatusOperator{jid=alice@example.org/home}");

  // Only a room that we sent a presence to may turn us away, with the room's element or without.
  host_.Post(JCommand::kEnterRoom,
             Make<CCreateRoomOperator>([](auto& o) { o.m_roomJid = "R@c", o.m_nick = "me"; }));
  host_.Post(JCommand::kRoomPresence,
             Make<CRoomMemberInfo>([](auto& o) { o.m_roomJid = "g@c", o.m_roomNick = "me"; }));
  // Makes sure that both room presences are out before a refusal of them arrives, and takes them
  // off the server's queue.
  Sent();
  const std::string conflict =
      "type='error'><error type='cancel'><conflict "
      "xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error></presence>";
  // Rooms are matched without regard to case: R@c was entered and r@c refuses, g@c was addressed
  // and G@c refuses. The report repeats the spelling of the refusal. Nothing was sent to s@c, so
  // its errors are dropped even with the room's element.
  Check({
      {"<presence from='bob@x/r' " + refusal, ""},
      {"<presence from='alice@example.com' " + refusal, ""},
      {"<presence from='r@c/me' " + conflict,
       "failure 0x11 CRoomMemberInfo{roomNick=me roomJid=r@c}"},
      {"<presence from='s@c/me' " + conflict, ""},
      {"<presence from='s@c/me' type='error'>" MUC "<error type='cancel'/></presence>", ""},
      {"<presence from='G@c/me' type='error'>" MUC "<error type='cancel'/></presence>",
       "failure 0x11 CRoomMemberInfo{roomNick=me roomJid=G@c}"},
  });
}

// A refusal comes a round trip late, and by then the host may have asked for another status. The
// server sends back the id of the presence that it refuses, and that one is named.
TEST_F(EventsTest, ARefusalNamesThePresenceThatItAnswers) {
  // Builds the server's answer to a presence we sent. The match includes the leading space and the
  // quotes, so it fits straight into the new start tag; a presence without an id would give a
  // refusal without one.
  const auto refusal_of = [](const std::string& presence) {
    // The match refers to characters inside the presence string, so that string has to live until
    // str() copies them.
    std::smatch id;
    std::regex_search(presence, id, std::regex(" id=['\"][^'\"]*['\"]"));
    return "<presence type='error'" + id.str() + "><error type='modify'/></presence>";
  };
  host_.Post(JCommand::kSetStatus, Make<CStatusOperator>([](auto& o) { o.m_show = JShow::kAway; }));
  host_.Post(JCommand::kSetStatus, Make<CStatusOperator>([](auto& o) {
               o.m_show = JShow::kInvisible, o.m_status = "S";
             }));
  host_.Post(JCommand::kCameraPresence);
  host_.Post(JCommand::kSetStatus, Make<CStatusOperator>([](auto& o) {
               o.m_show = JShow::kDoNotDisturb, o.m_status = "lunch";
             }));
  // In the order posted: away, invisible, camera, do not disturb.
  const std::vector<std::string> sent = Sent();
  // The indexes below need all four, so a wrong count ends the test here.
  ASSERT_EQ(sent.size(), 4u);
  // Both answers name older presences although do not disturb is the current one. The camera
  // presence shows 5, the show in force when it was sent, but not the status S.
  EXPECT_EQ(Describe(Receive(refusal_of(sent[1]) + refusal_of(sent[2]))),
            "failure 0x4 CStatusOperator{jid=alice@example.org/home status=S show=5}; "
            "failure 0x4 CStatusOperator{jid=alice@example.org/home show=5}");
  // Each is refused once, and what we never sent is no refusal of ours.
  EXPECT_EQ(Describe(Receive(refusal_of(sent[1]) + refusal_of("<presence id='other'/>"))), "");
  // The oldest is still remembered after later ones were refused, so refusals may come in a
  // different order from the presences.
  EXPECT_EQ(Describe(Receive(refusal_of(sent[0]))),
            "failure 0x4 CStatusOperator{jid=alice@example.org/home show=1}");
}

// The part of the address behind the slash becomes the room nick. Leaving keeps the affiliation
// and role but drops the status text. An unavailable presence that announces a destroyed room
// gives no report here, and neither does an error.
TEST_F(EventsTest, RoomPresence) {
  const auto showing = [](const std::string& show) {
    return "<presence><show>" + show + "</show>" MUC_USER "</x></presence>";
  };
  // The muc attribute decides notInRoom: none sets it, join does not. An offline show maps to the
  // default, so nothing is printed for it.
  Check({
      {"<presence from='r@c/Bob'><status>S</status><x nick='N' avatar='A'/><x xmlns='' "
       "muc='none'/>" OCCUPANT "</presence>",
       "event 0x24 CRoomMemberInfo{jid=bob@x roomNick=Bob roomJid=r@c nick=N avatar=A status=S "
       "show=0 affiliation=2 role=3 notInRoom=1}"},
      {"<presence><x muc='none'/>" MUC_USER "<status code='110'/></x></presence>",
       "event 0x24 CRoomMemberInfo{show=0 notInRoom=1}"},
      {"<presence><x muc='join'/><x xmlns='http://jabber.org/protocol/muc'/></presence>",
       "event 0x24 CRoomMemberInfo{show=0}"},
      {showing("away"), "event 0x24 CRoomMemberInfo{show=1}"},
      {showing("dnd"), "event 0x24 CRoomMemberInfo{show=2}"},
      {showing("xa"), "event 0x24 CRoomMemberInfo{show=3}"},
      {showing("chat"), "event 0x24 CRoomMemberInfo{show=4}"},
      {showing("invisible"), "event 0x24 CRoomMemberInfo{show=5}"},
      {showing("offline"), "event 0x24 CRoomMemberInfo{}"},
      {"<presence from='r@c/Bob' type='unavailable'><status>S</status>" OCCUPANT "</presence>",
       "event 0x25 CRoomMemberInfo{jid=bob@x roomNick=Bob roomJid=r@c affiliation=2 role=3}"},
      {"<presence type='unavailable'>" MUC_USER "<destroy/></x></presence>", ""},
      {"<presence type='error'>" MUC_USER "<status code='201'/></x></presence>", ""},
  });
  // In the multi-user chat protocol, status 201 marks a newly created room. Here it comes only
  // inside an error, so the client must not react to it by sending anything.
  EXPECT_THAT(Sent(), testing::IsEmpty()) << "none of these rooms is new";
}

TEST_F(EventsTest, GroupPresence) {
  // Puts the occupant item next to the group element, because the reports combine the two: the
  // address and role come from the first, the kind of change from the second.
  const auto group = [](const std::string& attributes, const std::string& content = "") {
    return "<presence from='g@c/Bob' to='me'>" OCCUPANT "<x xmlns='dova:group' " + attributes +
           ">" + content + "</x></presence>";
  };
  // Left without its closing brace, so that each row can add its own fields.
  const std::string arrival = "event 0x2b CJoinGroupOperator{groupJid=g@c to=me ";
  const std::string member = "jid=bob@x roomNick=Bob affiliation=2 role=3 ";
  // Without this join the error from g@c/me in the table would come from a room we never
  // addressed, and would be dropped.
  host_.Post(JCommand::kJoinGroup, Make<CJoinGroupOperator>([](auto& o) { o.m_to = "g@c/me"; }));
  Sent();
  // The type selects the report. The auth field is filled from auth for apply and from inviter for
  // invite, and stays empty for pull even when auth is given. A roleSet takes its role from the
  // group element, not from the occupant item: admin gives 2 and no role gives 4. An unknown type
  // falls back to an ordinary room presence.
  Check({
      {group("type='apply' auth='K'", INTRODUCTION),
       arrival + "auth=K " + member + "joinMode=0 nick=N avatar=A mood=M}"},
      {group("type='invite' inviter='eve'"), arrival + "auth=eve " + member + "joinMode=1}"},
      {group("type='pull' auth='K'"), arrival + member + "joinMode=2}"},
      {group("type='exit'"), "event 0x2d CExitGroupOperator{from=g@c/Bob to=me jid=bob@x}"},
      {group("type='roleSet' actor='eve'"),
       "event 0x2f CChangeManagerOperator{from=g@c/Bob to=me jid=bob@x actor=eve role=4}"},
      {"<presence>" MUC_USER "<item role='moderator'><reason>R</reason></item></x>"
       "<x xmlns='dova:group' type='roleSet' role='admin'/></presence>",
       "event 0x2f CChangeManagerOperator{reason=R role=2}"},
      {group("type='serverupdate' CHANGE_PROPERTY='12'"),
       "event 0x34 CPropertyIMGroupOperator{from=g@c/Bob to=me property=12}"},
      {group("type='userupdate'"),
       "event 0x35 CPropertyMemberOperator{from=g@c/Bob to=me jid=bob@x}"},
      {"<presence from='g@c/me' type='error'><x xmlns='dova:group' type='apply'/></presence>",
       "failure 0x11 CRoomMemberInfo{roomNick=me roomJid=g@c}"},
      {group("type='other'"),
       "event 0x24 CRoomMemberInfo{jid=bob@x roomNick=Bob roomJid=g@c show=0 affiliation=2 "
       "role=3}"},
  });
}

// A privacy push lists blocked and cleared entries but leaves out allowed ones. For an error, the
// not-acceptable condition decides even beside code 404, but not when it is nested one error
// deeper. Errors from a stranger and a roster result that nobody asked for are ignored.
TEST_F(EventsTest, PushesAndStrayErrors) {
  Check({
      {"<iq type='set'><query xmlns='jabber:iq:roster'><item jid='b@x' subscription='remove'/>"
       "</query></iq>",
       "event 0xc code 4 CRosterItemOperator{mode=4 items=[CRosterItem{jid=b@x subscription=4 "
       "present=81}]}"},
      {"<iq type='set'><query xmlns='dova:privacy'><item jid='a' type='block'/>"
       "<item jid='b' type='none'/><item jid='c' type='allow'/></query></iq>",
       "event 0xd CPrivacyOperator{block=[a] none=[b]}"},
      {"<iq type='set' from='g@c' to='me'><query xmlns='http://jabber.org/protocol/muc#owner'>"
       "<item act='joinMacro' jid='b' nick='N' actor='eve' mtype='2'/></query></iq>",
       "event 0x36 CMicroOperator{from=g@c to=me action=1 jid=b nick=N actor=eve type=2}"},
      {"<iq type='set'><query xmlns='http://jabber.org/protocol/muc#owner'/></iq>", ""},
      {"<iq type='set'><other xmlns='x'/></iq>", ""},
      {"<iq type='error'><query xmlns='jabber:iq:roster'/><error/></iq>", "failure 0x1"},
      {"<iq type='error'><error code='404'><not-acceptable "
       "xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error></iq>",
       "failure 0x2 reason 2"},
      {"<iq type='error'><error><error><not-acceptable "
       "xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error></error></iq>",
       "failure 0x5"},
      {"<iq type='error' from='eve@example.org'><error code='404'/></iq>", ""},
      {"<iq type='result'><query xmlns='jabber:iq:roster'><item jid='b'/></query></iq>", ""},
  });
  // Neither the pushes, which carry no id, nor the errors may draw a reply. This also empties the
  // queue, so the next stanza read is the answer to the get below.
  EXPECT_THAT(Sent(), testing::IsEmpty());

  Receive("<iq type='get' id='1'><query xmlns='jabber:iq:roster'/></iq>");
  EXPECT_THAT(server_.NextStanza(), testing::HasSubstr("feature-not-implemented"));
}

TEST_F(EventsTest, OnlyTheOwnAccountAndItsServerMayPush) {
  // Sends a roster push and a privacy push from the same sender and counts the reports, so 2 means
  // that both were taken and 0 that both were ignored.
  const auto pushes_taken = [&](const std::string& from) {
    const std::string iq = "<iq type='set' from='" + from + "'>";
    return Receive(iq + "<query xmlns='jabber:iq:roster'><item jid='eve@x'/></query></iq>" + iq +
                   "<query xmlns='dova:privacy'/></iq>")
        .size();
  };
  EXPECT_EQ(pushes_taken("alice@example.org"), 2u);
  EXPECT_EQ(pushes_taken("example.org"), 2u);
  EXPECT_EQ(pushes_taken("eve@example.org/alice@example.org"), 0u);
  EXPECT_EQ(pushes_taken("alice@example.com"), 0u);
}

TEST_F(EventsTest, NotificationsReachOnlyTheObservers) {
  // Registers the recording host as an observer; the reports titled "notification" below arrive
  // this way.
  host_->GetMsgNotifier()->Attach(&host_);
  // The second discovery of the same address must not stop its xnotify items from being read.
  Discover("news.x", "xnotify");
  Discover("news.x", "sysnotify");
  Discover("system.x", "sysnotify");
  // Has the notifier category but also the gateway feature, so its headlines stay ordinary
  // messages.
  Discover("gateway.x", "xnotify", {"jabber:iq:gateway"});

  // Adds an empty item after the given one, which must not show up as an entry. The body shows
  // whether a headline was also reported as a message.
  const auto published = [](const std::string& from, const std::string& item) {
    return "<message type='headline' from='" + from + "'><body>B</body>" +
           "<event xmlns='http://jabber.org/protocol/pubsub#event'><items><item>" + item +
           "</item><item/></items></event></message>";
  };
  // Each value is the position of its field in the described item, while the elements stand in
  // another order. The expected 1 to 8 thus proves that each is read by name.
  const std::string news = "<xnotify xmlns='" + std::string(client::NS_NOTIFY) +
                           "'><message><id>8</id><user>2</user><time>3</time><media>7</media>"
                           "<priority>4</priority><tags>5</tags><content>6</content>"
                           "<group>1</group></message></xnotify>";
  const std::string system = "<sysnotify xmlns='" + std::string(client::NS_SYSNOTIFY) +
                             "'><message><id>I</id><time>T</time><priority>P</priority>"
                             "<content>&lt;![CDATA[C]]&gt;</content></message></sysnotify>";
  // A notification replaces the message that carried it. A payload of the wrong kind for its
  // service gives nothing at all, not even a message. In eve@x/@news.x the domain is x, so the
  // service name in the resource has no effect. A roster item on a notifier's domain is marked
  // with a service kind.
  Check({
      {"<message type='chat' from='x'><body>B</body><x xmlns='dova:sysmsg' type='T' expire='E' "
       "action='A' actionlink='L'>C</x></message>",
       "notification 0x37 code 1 CXNotifyOperator{items=[|x|E|L|A|C||T]}"},
      {published("n@news.x/r", news),
       "notification 0x37 CXNotifyOperator{items=[1|2|3|4|5|6|7|8]}"},
      {published("system.x", system),
       "notification 0x37 code 2 CXNotifyOperator{items=[|system.x|T|P||C||I]}"},
      {published("system.x", news), ""},
      {published("gateway.x", news), "event 0x12 CMessageOperator{type=7 from=gateway.x body=B}"},
      {published("eve@x/@news.x", news),
       "event 0x12 CMessageOperator{type=7 from=eve@x/@news.x body=B}"},
      {"<iq type='set'><query xmlns='jabber:iq:roster'><item jid='n@news.x'/></query></iq>",
       "event 0xc code 4 CRosterItemOperator{mode=4 items=[CRosterItem{jid=n@news.x "
       "serviceKind=100 present=65}]}"},
  });
  // The argument closes the item that published() opened and starts another, so one event carries
  // two filled items. They must arrive as two entries of a single report.
  const std::vector<Report> two = Receive(published("news.x", news + "</item><item>" + news));
  EXPECT_EQ(two.at(0).As<CXNotifyOperator>().size(), 2u);
}

TEST_F(EventsTest, APluginMayTakeAPresence) {
  struct Taker : client::CJPlugin {
    using CJPlugin::CJPlugin;
    int OnPresence(const xmpp::Status& status) override {
      // Other presences are passed on. Taking the marker as well would keep it from the host, and
      // Receive waits for that report.
      if (status.jid.Str() != "gateway") return kNotTaken;
      // The priority text " -5th" is read as -5: the leading space is skipped and reading stops at
      // the first character that is not a digit.
      seen.push_back(std::to_string(status.priority) + " " + status.stamp);
      return kTaken;
    }
    std::vector<std::string> seen;
  } taker(&network());
  const std::string presence =
      "<presence from='gateway'><priority> -5th</priority><x xmlns='jabber:x:delay' "
      "stamp='T'/></presence>";

  // Added twice on the network's own thread, yet the plugin sees the presence once and a single
  // removal is enough.
  network().thread().Invoke([&] { network().AddPlugin(&taker), network().AddPlugin(&taker); });
  EXPECT_EQ(Describe(Receive(presence)), "");
  // The plugin is a local object and the network outlives it, so it has to be removed before the
  // test ends.
  network().thread().Invoke([&] { network().RemovePlugin(&taker); });
  EXPECT_EQ(Describe(Receive(presence)), "event 0xf CStatusOperator{jid=gateway show=0}");
  EXPECT_THAT(taker.seen, testing::ElementsAre("-5 T"));
}

TEST_F(EventsTest, AProbeThatNoChannelTookIsOfferedAgainAfterItsEvent) {
  struct Sink final : IQueryInfoSink {
    int OnQueryInfo(const char*, const char*, int kind, void*) override {
      kinds.push_back(kind);
      return 0;
    }
    std::vector<int> kinds;
  } sink;
  // Declared after the sink, so it is destroyed first and never outlives the object it calls.
  std::unique_ptr<IQueryInfo, decltype(&DestroyQueryInfo)> channel(nullptr, DestroyQueryInfo);
  // Creates the channel while the first report is being delivered, so the first probe finds none
  // when it arrives. Later reports, the marker's included, leave the existing channel in place.
  host_.SetHook([&](const Report&) {
    if (!channel) channel.reset(CreateQueryInfo(&sink));
  });
  const std::string probe = "<presence from='b' type='probe'><u xmlns='dova:probe'/></presence>";
  // With no channel yet, the probe is reported as a presence. The channel made during that report
  // is then offered the same probe.
  EXPECT_EQ(Describe(Receive(probe)), "event 0xf CStatusOperator{jid=b show=0}");
  // Now the channel takes the probe at once and the host hears nothing.
  EXPECT_EQ(Describe(Receive(probe)), "");
  // The hook captures locals by reference, so it is cleared before they go out of scope.
  host_.SetHook(nullptr);
  // One entry per probe: the first from the repeated offer, the second from the direct one.
  EXPECT_THAT(sink.kinds, testing::ElementsAre(JQueryKind::kProbe, JQueryKind::kProbe));
}

// Calls the parsers directly, without a connection. That reaches results which the message table
// cannot show, since the client reports nothing for a message of type error.
TEST(MessageParserTest, ReadsAttentionAndForeignErrors) {
  const auto message = xmpp::XmlElement::ForStr(
      "<message xmlns='jabber:client' from='b'><body/><attention xmlns='urn:xmpp:attention:0'/>"
      "<error xmlns='" VORKATEL_DOMAIN ":thirdim' code='503'>down</error></message>");
  EXPECT_EQ(Describe(*client::ParseAttention(*message)), "CChatStateOperator{from=b state=2}");
  // The type comes from the argument, as the stanza has none. The error's code and text are joined
  // with a colon.
  EXPECT_EQ(Describe(*client::ParseMessage(*message, client::MessageType::kError)),
            "CMessageOperator{type=6 from=b error=503:down}");
}

}  // namespace
}  // namespace test
