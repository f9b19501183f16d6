#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "services/query/command_stanzas.h"
#include "services/query/query_channel.h"
#include "services/query/query_hub.h"
#include "tests/support/logged_in_client.h"
#include "tests/support/simulation.h"
#include "tests/support/stream_splitter.h"
#include "tests/support/temp_folder.h"
#include "vorkatel/vorkatel.h"
#include "xmpp/constants.h"
#include "xmpp/xmpp_client.h"

namespace services {
namespace {

using testing::AllOf;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

constexpr char kBob[] = "bob@example.org/w";

// Does with command 57 what the real one does.
class Network final : public IJNetWork {
 public:
  explicit Network(xmpp::XmppClient* client) : client_(client) {}
  int PostCommand(int command, int, CProtocolInfo* data, int) override {
    const auto iq = RefPtr<CCustomIqOperator>::Adopt(static_cast<CCustomIqOperator*>(data));
    if (command != JCommand::kCustomIq || refusing) return -1;
    // The payload stands alone, and so declares a prefix that the stream has no need of.
    client_->SendStanza(
        xmpp::XmlElement::ForStr(iq->m_payload)->ClearAttr({xmpp::NS_XMLNS, "cli"}));
    return 0;
  }
  bool refusing = false;

 private:
  bool GetJid(std::string&) override { return false; }
  void SetEventSink(IJNetWorkEvent*) override {}
  void SetLogSink(IJNetWorkLogSink*) override {}
  int Start() override { return -1; }
  int Signout() override { return -1; }
  int Login(const std::string&, const std::string&, const std::string&, int, int) override {
    return -1;
  }
  int Disconnect() override { return -1; }
  int GetState() override { return JState::kOnline; }
  int ExecuteCommand(int, int, CProtocolInfo*, int) override { return -1; }
  void SetNetSettings(const tagJNetSettings*) override {}
  void SetServerList(const std::vector<std::string>&) override {}
  void SetAttribute(const char*, const char*) override {}
  ISessionObjServer* GetSessionObjServer() override { return nullptr; }
  ISession* GetSession() override { return nullptr; }
  IJMsgNotifier* GetMsgNotifier() override { return nullptr; }

  xmpp::XmppClient* const client_;
};

std::string Describe(const QueryListingAnswer& answer) {
  std::string text = std::string(answer.id) + " " + answer.text;
  for (const QueryDirEntry* d = answer.dirs; d; d = d->next) {
    text += std::string(" [") + d->path + " " + d->size + " " + d->objs + " " + d->ctm + " " +
            d->mtm + " " + d->index + "/" + d->total + " " + d->subindex + "/" + d->subtotal;
    for (const QueryFileEntry* f = d->entries; f; f = f->next) {
      text += std::string(f->isFile ? " F:" : " D:") + f->path + ":" + f->size + ":" + f->objs;
    }
    text += "]";
  }
  return text;
}

std::string Describe(const QueryProbeAnswer& answer) {
  std::string text = answer.text;
  for (const QueryProbeItem* i = answer.items; i; i = i->next) {
    text += std::string(" [") + i->jid + i->type + i->name + i->app_ver + i->app_type + "]";
  }
  return text;
}

std::string Describe(int kind, const void* data) {
  if (!data) return "null";
  if (kind == 2) return Describe(*static_cast<const QueryListingAnswer*>(data));
  if (kind == 3 || kind == 4) return Describe(*static_cast<const QueryProbeAnswer*>(data));
  if (kind != 1) return static_cast<const char*>(data);
  const auto* request = static_cast<const QueryListingRequest*>(data);
  return std::string(request->id) + " " + request->text + " " +
         (request->paths ? request->paths->path : "none");
}

int CountEntries(const std::string& page) {
  int count = 0;
  for (size_t at = 0; (at = page.find("<it ", at + 1)) != std::string::npos;) ++count;
  return count;
}

// Keeps each call as "kind|id|sender|data".
struct Sink final : IQueryInfoSink {
  int OnQueryInfo(const char* id, const char* sender, int kind, void* data) override {
    heard += std::to_string(kind) + "|" + (id ? id : "null") + "|" + (sender ? sender : "null") +
             "|" + Describe(kind, data);
    if (hook) hook();
    return 0;
  }
  std::string heard;
  std::function<void()> hook;
};

class QueryTest : public testing::Test {
 protected:
  QueryTest() { hub_.SetNetwork(&network_, alice_.client()); }
  ~QueryTest() override { hub_.ClearNetwork(&network_); }

  // What the sink hears. "(left)" marks a stanza that was not taken.
  std::string Receive(const std::string& stanza) {
    const auto stream = xmpp::XmlElement::ForStr("<s xmlns='jabber:client'>" + stanza + "</s>");
    const bool taken = hub_.DispatchIncoming(*stream->FirstElement());
    return std::exchange(sink_.heard, "") + (taken ? "" : "(left)");
  }
  std::vector<std::string> Answer(QueryPathNode* paths) {
    QueryListingRequest request{.text = "t", .id = "9", .paths = paths};
    EXPECT_EQ(channel_.AnswerFiles(kBob, &request), 0);
    return alice_.TakeSent();
  }

  test::Simulation simulation_;
  test::LoggedInClient alice_{&simulation_};
  Network network_{alice_.client()};
  QueryInfoHub& hub_ = QueryInfoHub::Instance();
  Sink sink_;
  QueryChannel channel_{&sink_};
};

TEST_F(QueryTest, OperationsSendTheirStanzas) {
  QueryProbeItem item{.jid = "j", .type = "k"};
  IQueryInfo& c = channel_;
  char id[kQueryIdSize] = "";
  // "#" stands for the next number of the process.
  const std::pair<std::function<int()>, std::string> cases[] = {
      {[&] { return c.SendSysInfo(12, 0, nullptr, nullptr, nullptr, nullptr, id); },
       R"(<iq id="#" type="get"><wqs xmlns="wq:shortcuts"/></iq>)"},
      {[&] { return c.Probe("b", "<hi>"); },
       R"(<presence to="b" type="probe"><u xmlns="dova:probe">&lt;hi&gt;</u></presence>)"},
      {[&] {
         return channel_.SendRecord({.type = 1, .probeAnswer = {1, &item, "t"}}, "b");
       },
       R"(<presence to="b"><u xmlns="dova:probe">t</u><items xmlns="dova:probe">)"
       R"(<item jid="j" type="k"/></items></presence>)"},
      {[&] { return c.QueryFiles("C:\\x", "b", nullptr, 0, "t"); },
       R"(<iq to="b" id="2" type="get"><query xmlns="dova:files:share"><u>t</u>)"
       R"(<D path="C:\x" size="0" objs="0" ctm="0" mtm="0" type="D"/></query></iq>)"},
      {[&] { return c.SendPipeMessage("k", "b", "5", "m"); },
       R"(<iq to="b" from="alice@example.org/home" type="set" id="5">)"
       R"(<query xmlns="wq:pipeproxy:msg"><msg type="k">m</msg></query></iq>)"},
      {[&] { return c.SetRosterItem("j", "g", "n"); },
       R"(<iq id="#" type="set"><query xmlns="jabber:iq:roster"><item jid="j" name="n">)"
       R"(<group>g</group></item></query></iq>)"},
      {[&] { return c.SetRosterItem("j", nullptr, "n"); },
       R"(<iq id="#" type="set"><query xmlns="jabber:iq:roster"><item jid="j" name="n"/>)"
       R"(</query></iq>)"},
      {[&] { return c.ReportEvent("b", "k", "t"); },
       R"(<iq id="#" type="set"><wqs xmlns="wq:event" type="k" peer="b">t</wqs></iq>)"},
      {[&] {
         return c.SendLimit(17, "get", {"0", "1", "2", "3", "4", "5", "6"}, id);
       },
       R"(<iq id="#" type="get"><query xmlns="wq:limit"><request mode="1" mac="2" peer="0" )"
       R"(type="3" ver="4" act="5" corp="6"/></query></iq>)"},
      {[&] { return c.SendLimit(17, "set", {"0"}, id); },
       R"(<iq id="#" type="set"><query xmlns="wq:limit"><request mode="" mac="" peer="0" )"
       R"(type="" ver="" act=""/></query></iq>)"},
      {[&] { return c.PostSysInfo(11, 0, "a", "b", "c", "d"); },
       R"(<iq id="#" type="set" to="a"><query xmlns="wq:web"><notify type="c">b</notify>)"
       R"(</query></iq>)"},
      {[&] { return c.PostSysInfo(13, 0, "a", "b", "c", "d"); },
       R"(<iq id="#" to="a" type="get"><query xmlns="wq:sysinfo">)"
       R"(<request type="b" param="d" authorize="c"/></query></iq>)"},
      {[&] { return c.PostSysInfo(13, 0, "a", "b", nullptr, nullptr); },
       R"(<iq id="#" to="a" type="get"><query xmlns="wq:sysinfo"><request type="b"/>)"
       R"(</query></iq>)"},
      {[&] { return c.PostSysInfo(15, 0, "a", "b", "c", "d"); },
       R"(<iq id="a" to="b" type="result"><query xmlns="wq:sysinfo"><response type="c">)"
       R"(<data type="c">d</data></response></query></iq>)"},
      {[&] { return c.PostSysInfo(16, 0, "a", "b", "c", "d"); },
       R"(<iq id="a" to="b" type="error"><query xmlns="wq:sysinfo"><response type="c">)"
       R"(<error type="c" reason="d"/></response></query></iq>)"},
  };
  int number = 0;
  for (const auto& [operation, stanza] : cases) {
    EXPECT_EQ(operation(), 0) << stanza;
    if (number == 0) number = std::stoi(std::string(id).substr(std::strlen("wq_iq_")));
    EXPECT_THAT(alice_.TakeSent(),
                ElementsAre(test::ReplaceAll(stanza, "#", "wq_iq_" + std::to_string(number))));
    if (stanza.find('#') != std::string::npos) ++number;
  }
}

TEST_F(QueryTest, RefusalsSendNothing) {
  char id[kQueryIdSize];
  const QueryListingRequest request{};
  EXPECT_EQ(CreateQueryInfo(nullptr), nullptr);
  EXPECT_EQ(channel_.QueryFiles(std::string(261, 'x').c_str(), kBob, id, sizeof id, ""), -1);
  EXPECT_EQ(channel_.AnswerFiles("ab", &request), -1);
  EXPECT_EQ(channel_.SendLimit(16, "get", {"p"}, id), -1);
  EXPECT_EQ(channel_.SendLimit(17, "get", {}, id), -1);
  for (const int kind : {11, 13, 14, 15, 16}) {
    EXPECT_EQ(channel_.SendSysInfo(kind, 0, "", "b", "c", "d", id), -1) << kind;
  }
  EXPECT_EQ(channel_.SendSysInfo(15, 0, "a", nullptr, "c", "d", id), -1);
  network_.refusing = true;
  EXPECT_EQ(channel_.AnswerFiles(kBob, &request), -1);
  network_.refusing = false;
  hub_.ClearNetwork(&network_);
  EXPECT_EQ(channel_.Probe(kBob, ""), -1);
  EXPECT_THAT(alice_.TakeSent(), IsEmpty());
}

TEST_F(QueryTest, IncomingStanzasReachTheSink) {
  const auto iq = [](const std::string& type, const std::string& body) {
    return "<iq id='1' from='example.org' to='me' type='" + type + "'>" + body + "</iq>";
  };
  const std::string pipe = "<query xmlns='wq:pipeproxy:msg'><msg>m</msg></query>";
  const std::string request = "<query xmlns='wq:sysinfo'><request/></query>";
  const std::string limit = "<query xmlns='wq:limit'><response/></query>";
  const std::string response = "<query xmlns='wq:sysinfo'><response><data/><error/></response>";
  const std::string folders =
      "<page index='0' total='2' subindex='1' subtotal='3'/><D path='a' size='5000000000' "
      "objs='2' ctm='3' mtm='4'><it path='f' size='6' objs='9' type='F'/><it path='d' size='7' "
      "objs='8' type='D'/></D><D path='b'/></query>";
  const std::string files = "<query xmlns='dova:files:share'>";
  const std::pair<std::string, std::string> cases[] = {
      {iq("set", pipe), "7|1|example.org|m"},
      {iq("get", pipe), "(left)"},
      {iq("result", "<wq xmlns='wq:acl'>x</wq>"), R"(8|me||<wq xmlns="wq:acl">x</wq>)"},
      {iq("result", "<wq xmlns='wq:upd'/>"), R"(10|me||<wq xmlns="wq:upd"/>)"},
      {iq("set", "<wq xmlns='wq:upd'/>"), "(left)"},
      {iq("result", "<wq xmlns='wq:setting'/>"), "(left)"},
      {iq("result", "<wqs xmlns='wq:shortcuts'/>"), R"(12|||<wqs xmlns="wq:shortcuts"/>)"},
      {iq("get", request), R"(13|1|example.org|<sys:request xmlns:sys="wq:sysinfo"/>)"},
      {iq("error", request + "<error/>"),
       R"(14|1|example.org|<cli:error xmlns:cli="jabber:client"/>)"},
      {iq("result", response + "</query>"),
       R"(15|1|example.org|<sys:data xmlns:sys="wq:sysinfo"/>)"},
      {iq("error", response + "</query>"),
       R"(16|1|example.org|<sys:error xmlns:sys="wq:sysinfo"/>)"},
      // A request outweighs a response beside it, and a bounced one needs the IQ's error.
      {iq("result", "<query xmlns='wq:sysinfo'><request/><response><data/></response></query>"),
       "(left)"},
      {iq("error", request), "(left)"},
      {iq("result", limit), R"(20|1|null|<lim:response xmlns:lim="wq:limit"/>)"},
      {iq("set", request + limit), "21|1|null|null(left)"},
      {iq("get", files + "<u>t</u><D path='p'/></query>"), "1|1|example.org|1 t p"},
      {iq("get", files + "</query>"), "1|1|example.org|1  none"},
      {iq("result", files + "<u>t</u>" + folders),
       "2|1|example.org|1 t [b     0/2 1/3] [a 5000000000 2 3 4 0/2 1/3 D:d:7:8 F:f:6:0]"},
      {iq("result", files + folders), "2|1|example.org|1 "},
      {iq("error", files + "</query>"), "(left)"},
      {"<presence from='b' type='probe'><u xmlns='dova:probe'>t</u></presence>", "4|null|b|t"},
      {"<presence from='b' type='probe'/>", "(left)"},
      {"<presence from='b'><u xmlns='dova:probe'>t</u><items xmlns='dova:probe'><item jid='1' "
       "type='2' name='3' app_ver='4' app_type='5'/><item jid='x' type='unavailable'/>"
       "<item jid='6'/></items></presence>",
       "3|null|b|t [6] [12345]"},
      // The three-byte character would end one byte beyond the field.
      {iq("get", files + "<D path='" + std::string(259, 'x') + "\xE2\x82\xAC'/></query>"),
       "1|1|example.org|1  " + std::string(259, 'x')},
  };
  for (const auto& [stanza, heard] : cases) EXPECT_EQ(Receive(stanza), heard) << stanza;

  const auto setting = xmpp::XmlElement::ForStr(iq("result", "<wq xmlns='wq:setting'/>"));
  EXPECT_EQ(ReadSettingAnswer(*setting).value().kind, 22);
}

// A record takes a kilobyte or so, and a tag of a few bytes makes one, so a stranger's stanza
// would cost two hundred times itself. An honest answer comes in pages of fifty.
TEST_F(QueryTest, AReportKeepsNoMoreRecordsThanAnyHonestAnswerNeeds) {
  const auto repeated = [](const char* tag) {
    std::string text;
    for (int i = 0; i < 5'000; ++i) text += tag;
    return text;
  };
  // Items and folders are in brackets, and a folder's entries are marked by their kind.
  const auto records = [](const std::string& heard) {
    size_t count = std::count(heard.begin(), heard.end(), '[');
    for (size_t at = 0; (at = heard.find(" D:", at)) != std::string::npos; ++at) ++count;
    return count;
  };

  const std::string listing =
      "<iq id='1' from='b' type='result'><query xmlns='dova:files:share'><u>t</u>";
  const std::string stanzas[] = {
      "<presence from='b'><items xmlns='dova:probe'>" + repeated("<item/>") + "</items></presence>",
      listing + repeated("<D/>") + "</query></iq>",
      listing + "<D>" + repeated("<it/>") + "</D></query></iq>",
  };
  for (const std::string& stanza : stanzas) {
    const std::string heard = Receive(stanza);
    EXPECT_GT(records(heard), 50u) << stanza.substr(0, 80);
    EXPECT_LE(records(heard), 1'025u) << stanza.substr(0, 80);
  }
}

TEST_F(QueryTest, AnswersWithoutASenderCountOnlyFromOurOwnServices) {
  const std::pair<std::string, bool> senders[] = {
      {"", true},
      {" from='alice@example.org/phone'", true},
      {" from='update.example.org'", true},
      {" from='bob@example.org/w'", false},
      {" from='room@conference.example.org/nick'", false},
      {" from='evilexample.org'", false},
      {" from='example.org.evil.example'", false},
      {" from='@'", false},
  };
  for (const char* body : {"<wq xmlns='wq:acl'/>", "<wq xmlns='wq:upd'/>",
                           "<wqs xmlns='wq:shortcuts'/>", "<query xmlns='wq:limit'/>"}) {
    for (const auto& [from, counts] : senders) {
      const std::string stanza = "<iq type='result'" + from + ">" + body + "</iq>";
      EXPECT_EQ(Receive(stanza) != "(left)", counts) << stanza;
    }
  }
}

TEST_F(QueryTest, FailedListingIsReportedOnceToEveryChannelThatStillLives) {
  Sink second, third;
  IQueryInfo* const doomed = CreateQueryInfo(&second);
  IQueryInfo* const never_told = CreateQueryInfo(&third);
  second.hook = [&] {
    DestroyQueryInfo(doomed);
    DestroyQueryInfo(never_told);
  };
  char id[8];
  channel_.QueryFiles("p", "Bob@example.org/w", id, sizeof id, nullptr);
  const auto error_from = [&](const std::string& from) {
    return Receive("<iq type='error' id='" + std::string(id) + "' from='" + from +
                   "'><query xmlns='dova:files:share'/></iq>");
  };

  EXPECT_EQ(error_from("mallory@example.org/x"), "(left)");
  EXPECT_EQ(error_from(kBob), "5|null|bob@example.org/w|null");
  EXPECT_EQ(second.heard, "5|null|bob@example.org/w|null");
  EXPECT_EQ(third.heard, "");
  EXPECT_EQ(error_from(kBob), "(left)");
}

TEST_F(QueryTest, ListsFoldersInPagesOfFifty) {
  EXPECT_THAT(
      Answer(nullptr),
      ElementsAre(R"(<iq to="bob@example.org/w" id="9" type="result">)"
                  R"(<query xmlns="dova:files:share"><page index="0" total="1" subindex="0" )"
                  R"(subtotal="1"/><u>t</u><D path="" size="0" objs="0" ctm="" mtm="" type="D"/>)"
                  R"(</query></iq>)"));
  QueryPathNode nameless{};
  EXPECT_THAT(Answer(&nameless), IsEmpty());

  test::TempFolder root;
  for (int i = 0; i < 50; ++i) root.Write("top/sub/" + std::to_string(i), "ab");
  root.Write("top/sub/deeper/unseen", "xxxx");
  root.Write("top/gr\xC3\xBC\xC3\x9F", "abc");
  QueryPathNode nodes[4] = {{&nodes[1]}, {&nodes[2]}, {&nodes[3], "", 1}, {}};
  const char* const paths[] = {"top", "top/sub/", "top/sub", "missing"};
  for (int i = 0; i < 4; ++i) root.Text(paths[i]).copy(nodes[i].path, 260);

  const auto entries = [](int count) { return testing::ResultOf(CountEntries, count); };
  EXPECT_THAT(
      Answer(nodes),
      ElementsAre(AllOf(HasSubstr(R"(top" size="103" objs="2" ctm="1)"),
                        HasSubstr(R"(<it path="sub" size="100" objs="51" ctm="1)"),
                        HasSubstr("<it path=\"gr\xC3\xBC\xC3\x9F\" size=\"3\" objs=\"0\"")),
                  AllOf(HasSubstr(R"(index="1" total="4" subindex="0" subtotal="2")"), entries(50)),
                  AllOf(HasSubstr(R"(index="1" total="4" subindex="1" subtotal="2")"), entries(1)),
                  AllOf(HasSubstr(R"(sub" size="100" objs="51")"), entries(0)),
                  HasSubstr(R"(missing" size="0" objs="0" ctm="" mtm="" type="D"/>)")));
}

}  // namespace
}  // namespace services
