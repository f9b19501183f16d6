// What the data pointer of each event and failure is, as events.h tells the host.

#include <cxxabi.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <typeinfo>

#include "base/text/ascii.h"
#include "events_text.h"
#include "tests/client/host_test.h"
#include "tests/support/login_script.h"
#include "tests/support/stream_splitter.h"

namespace test {
namespace {

using testing::IsEmpty;
using testing::StartsWith;

// The comment right above each name of JEvent and JFailure, by kind and number.
std::map<std::pair<Report::Kind, int>, std::string> ReadHeader() {
  const std::regex name(R"(^\s*k\w+ = (0x[0-9a-f]+|[0-9]+),)");
  std::map<std::pair<Report::Kind, int>, std::string> comments;
  std::optional<Report::Kind> kind;
  std::string comment;
  std::istringstream header(kEventsHeader);
  for (std::string line; std::getline(header, line);) {
    const std::string_view text = base::Trim(line);
    std::smatch number;
    if (text.starts_with("struct ")) {
      kind = text.starts_with("struct JEvent ")     ? std::optional(Report::kEvent)
             : text.starts_with("struct JFailure ") ? std::optional(Report::kFailure)
                                                    : std::nullopt;
    } else if (text.starts_with("//")) {
      comment += std::string(base::Trim(text.substr(2))) + " ";
      continue;
    } else if (kind && std::regex_search(line, number, name)) {
      comments[{*kind, std::stoi(number[1], nullptr, 0)}] = comment;
    }
    comment.clear();
  }
  return comments;
}

std::string ClassOf(const CProtocolInfo& object) {
  int status = 0;
  const std::unique_ptr<char, decltype(&std::free)> name(
      abi::__cxa_demangle(typeid(object).name(), nullptr, nullptr, &status), std::free);
  return status == 0 ? name.get() : "";
}

#define MUC_USER "<x xmlns='http://jabber.org/protocol/muc#user'>"
#define OCCUPANT MUC_USER "<item jid='bob@x' affiliation='admin' role='visitor'/></x>"

std::string GroupPresence(const std::string& type) {
  return "<presence from='g@c/Bob' to='me'>" OCCUPANT "<x xmlns='dova:group' type='" + type +
         "'/></presence>";
}

std::string AnswerTo(const std::string& request, const std::string& type,
                     const std::string& payload = "") {
  const std::string addressee = AttributeOf(request, "to");
  return "<iq type='" + type + "' id='" + AttributeOf(request, "id") + "'" +
         (addressee.empty() ? "" : " from='" + addressee + "'") + ">" + payload + "</iq>";
}

template <typename T>
RefPtr<T> ToRoom() {
  return Make<T>([](T& o) { o.m_to = "r@c"; });
}

class ReportsTest : protected WithFakeClock, public HostTest {
 protected:
  void Keep(const std::vector<Report>& reports) {
    reports_.insert(reports_.end(), reports.begin(), reports.end());
  }

  // Each stream ends its own way before it is open.
  void FailToLogIn() {
    const LoginScript good;
    const std::pair<std::string LoginScript::*, std::string> kFailures[] = {
        {&LoginScript::features, "<a></b>"},
        {&LoginScript::features,
         "<stream:error><host-unknown "
         "xmlns='urn:ietf:params:xml:ns:xmpp-streams'/></stream:error>"},
        {&LoginScript::session,
         "<stream:error><conflict "
         "xmlns='urn:ietf:params:xml:ns:xmpp-streams'/></stream:error>"},
        {&LoginScript::header, ReplaceAll(good.header, "version='1.0'>", "version='0.9'>")},
        {&LoginScript::auth,
         "<failure xmlns='urn:ietf:params:xml:ns:xmpp-sasl'><not-authorized/></failure>"},
        {&LoginScript::features, "<stream:features/>"},
        {&LoginScript::features, ReplaceAll(good.features, "PLAIN", "OTHER")},
        {&LoginScript::features_after_auth, "<stream:features/>"},
        {&LoginScript::features, "</stream:stream>"},
        {&LoginScript::bind, "<iq type='error' id='$ID'><error code='405'/></iq>"},
    };
    for (const auto& [step, says] : kFailures) {
      LoginScript script;
      script.*step = says;
      server_.SetScript(script);
      ASSERT_EQ(Login(), 0);
      Keep({host_.AwaitState(JState::kClosed)});
    }
    server_.SetScript(good);
  }

  void LogIn() {
    ASSERT_EQ(host_->Login(kAccount, "secret", "home", JShow::kAvailable, JLoginFlag::kPlain), 0);
    Keep({host_.AwaitState(JState::kLoggedIn)});
    server_.NextStanza();  // The own vCard.
    clock_.Advance(5);
    server_.Send(AnswerTo(server_.NextStanza(), "result", "<query xmlns='jabber:iq:roster'/>"));
    Keep({host_.AwaitState(JState::kOnline)});
    Sent();
    Keep(Receive(""));
  }

  // Both answers to one request.
  void Ask(int command, const RefPtr<CProtocolInfo>& data, const std::string& payload = "") {
    for (const char* type : {"result", "error"}) {
      host_.Post(command, data);
      Keep(Receive(AnswerTo(server_.NextStanza(), type, payload)));
    }
  }

  // The room's form, its submission, and the answer to that.
  void CreateRoom(const std::string& answer) {
    host_.Post(JCommand::kEnterRoom, Make<CCreateRoomOperator>([](auto& o) {
                 o.m_roomJid = "r@c", o.m_nick = "me", o.m_roomName = "Den";
               }));
    server_.NextStanza();
    server_.Send("<presence from='r@c/me'>" MUC_USER "<status code='201'/></x></presence>");
    server_.Send(AnswerTo(server_.NextStanza(), "result"));
    Keep(Receive(AnswerTo(server_.NextStanza(), answer)));
  }

  void TimeOut() {
    host_->PostCommand(JCommand::kReadStorage, 0, nullptr, 1);
    host_->PostCommand(
        JCommand::kWriteStorage, 0,
        Make<CPrivateOperator>([](auto& o) { o.m_items.emplace_back().m_name = "k"; }).get(), 1);
    Sent();
    clock_.Advance(2'000);
    // The first round trip lets the timer fire, the second lets its tasks run.
    Sent();
    Sent();
    Keep(Receive(""));
  }

  std::vector<Report> reports_;
};

TEST_F(ReportsTest, EachNumberCarriesWhatTheHeaderSays) {
  FailToLogIn();
  LogIn();

  const auto contacts = MakeRef<CRosterItemOperator>();
  Ask(JCommand::kRoster, nullptr, "<query xmlns='jabber:iq:roster'><item jid='a@x'/></query>");
  Ask(JCommand::kRemoveContact, contacts);
  Ask(JCommand::kAddContact, contacts, "<error code='404'/>");
  Ask(JCommand::kUpdateContact, contacts);
  Ask(JCommand::kVCard, Make<CVCardOperator>([](auto& o) { o.m_jid = "b@x"; }),
      "<vCard xmlns='vcard-temp'/>");
  Ask(JCommand::kPublishVCard, MakeRef<CVCardOperator>());
  Ask(JCommand::kReadStorage, nullptr,
      "<query xmlns='jabber:iq:private'><tamu-bex xmlns='bex:private'><a>1</a></tamu-bex></query>");
  Ask(JCommand::kWriteStorage,
      Make<CPrivateOperator>([](auto& o) { o.m_items.emplace_back().m_name = "k"; }));
  Ask(JCommand::kBlockList, Make<CPrivacyOperator>([](auto& o) { o.m_block = {"eve"}; }));
  Ask(JCommand::kPrivacyLists, nullptr,
      "<query xmlns='dova:privacy'><item jid='a' type='block'/></query>");
  Ask(JCommand::kFindUser, MakeRef<CUserTypeOperator>(),
      "<query xmlns='dova:finduser'><item jid='b'/></query>");
  Ask(JCommand::kUserTypes, nullptr,
      "<query xmlns='dova:userprotype'><item jid='a' type='qz'/></query>");
  Ask(JCommand::kUserInfo, MakeRef<CServiceOperator>(),
      "<query xmlns='dova:userxinfo'><item jid='b' productstatus='5'/></query>");
  Ask(JCommand::kKick, ToRoom<CKickOperator>(),
      "<query xmlns='http://jabber.org/protocol/muc#admin'><item nick='N'/></query>");
  Ask(JCommand::kRoomInfo, ToRoom<CQueryRoomOperator>(),
      "<query xmlns='http://jabber.org/protocol/disco#info'><identity name='Den'/></query>");
  Ask(JCommand::kRemoveMember, ToRoom<CExitGroupOperator>());
  Ask(JCommand::kMemberRank, ToRoom<CChangeManagerOperator>());
  Ask(JCommand::kMemberVoice, ToRoom<CStopSpeakOperator>());
  Ask(JCommand::kDestroyGroup, ToRoom<CDestroyGroupOperator>());
  CreateRoom("result");
  CreateRoom("error");
  TimeOut();

  Keep(Receive(
      "<presence from='b@x/r'/><presence from='b' type='subscribe'/>"
      "<presence from='b'><x nick='N'/></presence>"
      "<message from='b' type='chat'><body>B</body></message>"
      "<message from='b' type='chat'><paused xmlns='http://jabber.org/protocol/chatstates'/>"
      "</message>"
      "<message from='b' type='chat'><body/><html xmlns='http://jabber.org/protocol/xhtml-im'>"
      "<offline-fileinfo/></html></message>"
      "<message><x xmlns='jabber:x:tamumsg'/></message>"
      "<message><x xmlns='jabber:x:tamugroup'/></message>"
      "<message from='r@c/b' type='groupchat'><body>B</body></message>"
      "<message from='r@c'>" MUC_USER
      "<invite from='b'/></x></message>"
      "<message from='r@c'>" MUC_USER
      "<decline from='b'/></x></message>"
      "<message from='g@c'>" MUC_USER
      "<destroy jid='g@c'/></x></message>"
      "<message from='g@c'><x xmlns='dova:group'><item type='subscribe' from='b'/></x></message>"
      "<message from='g@c'><x xmlns='dova:group'><item type='subscribed' from='b'/></x></message>"
      "<presence from='r@c/Bob'>" OCCUPANT
      "</presence>"
      "<presence from='r@c/Bob' type='unavailable'>" OCCUPANT
      "</presence>"
      "<presence type='error'/><presence from='r@c/me' type='error'>" MUC_USER "</x></presence>" +
      GroupPresence("invite") + GroupPresence("exit") + GroupPresence("roleSet") +
      GroupPresence("serverupdate") + GroupPresence("userupdate") +
      "<iq type='set'><query xmlns='jabber:iq:roster'><item jid='b@x'/></query></iq>"
      "<iq type='set'><query xmlns='jabber:iq:roster'/></iq>"
      "<iq type='set'><query xmlns='dova:privacy'><item jid='a' type='block'/></query></iq>"
      "<iq type='set' from='g@c'><query xmlns='http://jabber.org/protocol/muc#owner'>"
      "<item act='joinMacro' jid='b'/></query></iq>"
      // Errors from the own server that answer no request.
      "<iq type='error'><query xmlns='jabber:iq:roster'/><error/></iq>"
      "<iq type='error'><error code='404'><not-acceptable "
      "xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error></iq>"
      "<iq type='error'><error><error><not-acceptable "
      "xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error></error></iq>"));

  server_.Hangup();
  Keep({host_.AwaitFailure(JFailure::kConnection)});
  host_->Signout();
  Keep({host_.AwaitState(JState::kClosed)});
  Keep(host_.Take());

  // What the data pointer is: null; the network object; a number, or the command's own object,
  // which are not checked here; or an object of the class named, which may be null too when the
  // words say so.
  const std::string network = "IJNetWork.";
  const std::string number = "No pointer";
  const std::string commands = "The command's data object";
  const std::string null = "Null.";
  const struct {
    Report::Kind kind;
    int number;
    std::string data;
  } kRows[] = {
      {Report::kEvent, JEvent::kState, network},
      {Report::kEvent, JEvent::kLoginDuration, number},
      {Report::kEvent, JEvent::kVCard, "CVCardOperator."},
      {Report::kEvent, JEvent::kPublishVCard, null},
      {Report::kEvent, JEvent::kReadStorage, "CPrivateOperator:"},
      {Report::kEvent, JEvent::kWriteStorage, "CPrivateOperator:"},
      {Report::kEvent, JEvent::kRemoveContact, null},
      {Report::kEvent, JEvent::kAddContact, null},
      {Report::kEvent, JEvent::kRoster, "CRosterItemOperator, or null"},
      {Report::kEvent, JEvent::kBlockList, "CPrivacyOperator:"},
      {Report::kEvent, JEvent::kPrivacyLists, "CPrivacyOperator."},
      {Report::kEvent, JEvent::kPresence, "CStatusOperator."},
      {Report::kEvent, JEvent::kSubscription, "CSubcribeOperator."},
      {Report::kEvent, JEvent::kBasicData, "CBasicdataOperator."},
      {Report::kEvent, JEvent::kMessage, "CMessageOperator:"},
      {Report::kEvent, JEvent::kChatState, "CChatStateOperator."},
      {Report::kEvent, JEvent::kUpdateContact, null},
      {Report::kEvent, JEvent::kFindUser, "CUserTypeOperator."},
      {Report::kEvent, JEvent::kUserTypes, "CRosterItemOperator,"},
      {Report::kEvent, JEvent::kUserInfo, "CServiceOperator."},
      {Report::kEvent, JEvent::kOfflineFile, "SOffLineFileOperator."},
      {Report::kEvent, JEvent::kVoiceChannel, "CBexVoiceOperator."},
      {Report::kEvent, JEvent::kCommunity, "CComunitryOperator."},
      {Report::kEvent, JEvent::kRoomMessage, "CMessageOperator."},
      {Report::kEvent, JEvent::kRoomInvitation, "CInviteOperator."},
      {Report::kEvent, JEvent::kDeclineInvitation, "CInviteOperator."},
      {Report::kEvent, JEvent::kRoomCreated, "CRoomBaseInfo."},
      {Report::kEvent, JEvent::kRoomPresence, "CRoomMemberInfo:"},
      {Report::kEvent, JEvent::kLeaveRoom, "CRoomMemberInfo:"},
      {Report::kEvent, JEvent::kRoomInfo, "CQueryRoomOperator."},
      {Report::kEvent, JEvent::kJoinRequest, "CRequisitionOperator."},
      {Report::kEvent, JEvent::kJoinAnswer, "CAuthorizeOperator."},
      {Report::kEvent, JEvent::kJoinGroup, "CJoinGroupOperator."},
      {Report::kEvent, JEvent::kLeaveGroup, "CExitGroupOperator."},
      {Report::kEvent, JEvent::kRemoveMember, null},
      {Report::kEvent, JEvent::kMemberRank,
       "CChangeManagerOperator when the group announces it; null"},
      {Report::kEvent, JEvent::kMemberVoice, null},
      {Report::kEvent, JEvent::kDestroyGroup, "CDestroyGroupOperator."},
      {Report::kEvent, JEvent::kGroupProperty, "CPropertyIMGroupOperator."},
      {Report::kEvent, JEvent::kMemberProperty, "CPropertyMemberOperator."},
      {Report::kEvent, JEvent::kMicrophone, "CMicroOperator."},

      {Report::kFailure, JFailure::kRoster, null},
      {Report::kFailure, JFailure::kAddContact, number},
      {Report::kFailure, JFailure::kRemoveContact, null},
      {Report::kFailure, JFailure::kSetStatus, "CStatusOperator:"},
      {Report::kFailure, JFailure::kConfigureRoom, "CRoomCfgOperator, or null"},
      {Report::kFailure, JFailure::kKick, "CKickOperator."},
      {Report::kFailure, JFailure::kWriteStorage, "CPrivateOperator."},
      {Report::kFailure, JFailure::kReadStorage, null},
      {Report::kFailure, JFailure::kVCard, "CVCardOperator,"},
      {Report::kFailure, JFailure::kPublishVCard, null},
      {Report::kFailure, JFailure::kPrivacyLists, null},
      {Report::kFailure, JFailure::kBlockList, "CPrivacyOperator, or null"},
      {Report::kFailure, JFailure::kUpdateContact, null},
      {Report::kFailure, JFailure::kRoomInfo, "CQueryRoomOperator."},
      {Report::kFailure, JFailure::kRoomPresence, "CRoomMemberInfo:"},
      {Report::kFailure, JFailure::kFindUser, null},
      {Report::kFailure, JFailure::kRemoveMember, null},
      {Report::kFailure, JFailure::kMemberRank, null},
      {Report::kFailure, JFailure::kMemberVoice, null},
      {Report::kFailure, JFailure::kDestroyGroup, "CDestroyGroupOperator."},
      {Report::kFailure, JFailure::kTimedOut, commands},
      {Report::kFailure, JFailure::kConnection, null},
      {Report::kFailure, JFailure::kMalformedXml, null},
      {Report::kFailure, JFailure::kStreamError, null},
      {Report::kFailure, JFailure::kResourceConflict, null},
      {Report::kFailure, JFailure::kVersion, null},
      {Report::kFailure, JFailure::kUnauthorized, null},
      {Report::kFailure, JFailure::kTls, null},
      {Report::kFailure, JFailure::kAuthentication, null},
      {Report::kFailure, JFailure::kBind, null},
      {Report::kFailure, JFailure::kStreamClosed, null},
      // Not provoked here: a socket that fails with an error.
      {Report::kFailure, JFailure::kSocket, null},
      {Report::kFailure, JFailure::kBindRefused, null},
  };
  std::map<std::pair<Report::Kind, int>, std::string> header = ReadHeader();
  for (const auto& row : kRows) {
    const std::string title = Report{row.kind, row.number, 0, 0, nullptr}.Title();
    EXPECT_THAT(header[std::pair(row.kind, row.number)], StartsWith(row.data)) << title;
    header.erase(std::pair(row.kind, row.number));

    const std::string class_name = row.data.substr(0, row.data.find_first_of(".,: "));
    const bool may_be_null = row.data == null || row.data.find("null") != std::string::npos;
    bool seen = row.number == JFailure::kSocket;
    for (const Report& report : reports_) {
      if (report.kind != row.kind || report.number != row.number) continue;
      seen = true;
      if (row.data == network) {
        EXPECT_EQ(report.value, reinterpret_cast<intptr_t>(host_.network())) << title;
      } else if (row.data != number && row.data != commands && report.value != 0) {
        EXPECT_EQ(report.object ? ClassOf(*report.object) : "", class_name) << Describe(report);
      } else if (report.value == 0) {
        EXPECT_TRUE(may_be_null || row.data == commands) << title << " came without data";
      }
    }
    EXPECT_TRUE(seen) << title << " never came";
  }
  EXPECT_THAT(header, IsEmpty()) << "names that the table lacks";
}

}  // namespace
}  // namespace test
